#pragma once

#include <QPixmap>

// The PC monitor's computer pictures, decoded once (on the GUI thread, at
// the first use) at the size they are drawn; a picture missing from the
// bundle is a null pixmap, which draws nothing.
namespace pcpictures {

constexpr char kOnline[] = ":/PcMoni/images/PcMoni/pc_online.png";
constexpr char kOffline[] = ":/PcMoni/images/PcMoni/pc_offline.png";
constexpr char kLongOffline[] = ":/PcMoni/images/PcMoni/pc_wrong.png";
constexpr char kLongOfflineHovered[] = ":/PcMoni/images/PcMoni/pc-irr.png";

// The picture of a state (0, 1, 2), the hovered one for state 2; null for any other state.
const QPixmap &forState(int state, bool hovered);

} // namespace pcpictures
