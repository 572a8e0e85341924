/*
 * Answers the views' questions about cells and headers from the column map and the model's
 * cellData, and sorts rows without owning them. A sort builds a list of old row numbers, orders it
 * through lessThan and hands it to reorderRows, which brackets the model's permuteRows with the
 * layout signals and carries the persistent indexes along. The helpers above the class members
 * give rawLess one consistent order over values of mixed types, which std::stable_sort depends on.
 */
#include "TableModelBase.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The enumerators stand in sort order: rawLess compares them directly when two values differ in
// kind, so moving one changes how mixed columns sort.
enum class Kind { None, Number, Text, DateTime, Date, Time, Other };

Kind kindOf(const QVariant &value)
{
    if (!value.isValid())
        return Kind::None;
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return Kind::Number;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QDateTime:
        return Kind::DateTime;
    case QMetaType::QDate:
        return Kind::Date;
    case QMetaType::QTime:
        return Kind::Time;
    default:
        return Kind::Other;
    }
}

bool isFloating(const QVariant &value)
{
    return value.userType() == QMetaType::Double || value.userType() == QMetaType::Float;
}

bool isNegative(const QVariant &value)
{
    // Unsigned types fall to the default on purpose: a large ULongLong read through toLongLong
    // would come out negative.
    switch (value.userType()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong() < 0;
    default:
        return false;
    }
}

bool numberLess(const QVariant &left, const QVariant &right)
{
    // One floating operand takes both sides to double, where whole numbers beyond 2^53 may compare
    // as equal.
    if (isFloating(left) || isFloating(right)) {
        const double l = left.toDouble(), r = right.toDouble();
        // Two NaNs count as equal. With a plain < a NaN would be equivalent to every number, and
        // the ordering would no longer be transitive.
        if (std::isnan(l) || std::isnan(r))
            return std::isnan(l) && !std::isnan(r);
        return l < r;
    }
    // Whole numbers exactly, whatever their width and sign.
    const bool leftNegative = isNegative(left), rightNegative = isNegative(right);
    // With differing signs the negative side is less. Compared as unsigned, -1 would become
    // 18446744073709551615 and sort after 5.
    if (leftNegative != rightNegative)
        return leftNegative;
    if (leftNegative)
        return left.toLongLong() < right.toLongLong();
    return left.toULongLong() < right.toULongLong();
}

// Invalid values first, then by the value.
template <class T>
bool validLess(bool leftValid, T left, bool rightValid, T right)
{
    if (leftValid != rightValid)
        return rightValid;
    // Two invalid values are equivalent, whatever their numbers.
    return leftValid && left < right;
}

} // namespace

TableModelBase::TableModelBase(const ColumnMap &columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(columns)
{
}

int TableModelBase::columnCount(const QModelIndex &parent) const
{
    // A cell has no children, so a valid parent reports no columns.
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModelBase::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const QVariant value = cellData(index.row(), index.column(), role);
    // The model's own answer goes first; the column map fills in only a missing alignment.
    if (!value.isValid() && role == Qt::TextAlignmentRole)
        return columns::alignment(m_columns, index.column());
    return value;
}

QVariant TableModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    return columns::headerData(m_columns, section, orientation, role);
}

bool TableModelBase::setData(const QModelIndex &index, const QVariant &, int)
{
    return checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid);
}

void TableModelBase::sort(int column, Qt::SortOrder order)
{
    // Only the column is forgotten here; m_sortOrder keeps its last value.
    if (column < 0 || column >= columnCount()) {
        m_sortColumn = -1;
        return;
    }
    m_sortColumn = column;
    m_sortOrder = order;
    QVector<int> rows(rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        // Descending swaps the arguments instead of negating the result: negation would call equal
        // rows less than each other, which std::stable_sort does not allow. Equal rows keep their
        // present order in both directions.
        return order == Qt::AscendingOrder ? lessThan(a, b, column) : lessThan(b, a, column);
    });
    reorderRows(rows, QAbstractItemModel::VerticalSortHint);
}

QVariant TableModelBase::rowKey(int) const
{
    return QVariant();
}

QVector<int> TableModelBase::rowsOfKeys(const QVariantList &keys) const
{
    QVector<int> rows(keys.size(), -1);
    const int count = rowCount();
    for (int i = 0; i < keys.size(); ++i) {
        if (!keys.at(i).isValid())
            continue;
        // Stops at the first matching row, so of duplicate keys the topmost wins. Each key scans
        // from row 0, which costs up to keys times rows calls of rowKey.
        for (int row = 0; row < count && rows.at(i) < 0; ++row) {
            if (rowKey(row) == keys.at(i))
                rows[i] = row;
        }
    }
    return rows;
}

bool TableModelBase::lessThan(int leftRow, int rightRow, int column) const
{
    return rawLess(cellData(leftRow, column, RawValueRole),
                   cellData(rightRow, column, RawValueRole));
}

void TableModelBase::reorderRows(const QVector<int> &order,
                                 QAbstractItemModel::LayoutChangeHint hint)
{
    bool moves = false;
    for (int i = 0; i < order.size() && !moves; ++i)
        moves = order.at(i) != i;
    if (!moves)
        return;

    emit layoutAboutToBeChanged({}, hint);
    // order gives the old row for each new one; the indexes need the inverse. For order {2, 0, 1}
    // newRowOf is {1, 2, 0}: old row 0 lands in row 1. This needs order to be a full permutation
    // of the rows.
    QVector<int> newRowOf(order.size());
    for (int i = 0; i < order.size(); ++i)
        newRowOf[order.at(i)] = i;
    // Read after layoutAboutToBeChanged, since a view or proxy may create persistent indexes while
    // handling that signal.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(index.isValid() ? createIndex(newRowOf.at(index.row()), index.column())
                                  : QModelIndex());
    permuteRows(order);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, hint);
}

bool TableModelBase::rawLess(const QVariant &left, const QVariant &right)
{
    const Kind leftKind = kindOf(left), rightKind = kindOf(right);
    if (leftKind != rightKind)
        return leftKind < rightKind;
    switch (leftKind) {
    case Kind::None:
        return false;
    case Kind::Number:
        return numberLess(left, right);
    case Kind::Text:
        return QString::compare(left.toString(), right.toString(), Qt::CaseSensitive) < 0;
    case Kind::DateTime: {
        const QDateTime l = left.toDateTime(), r = right.toDateTime();
        return validLess(l.isValid(), l.toMSecsSinceEpoch(), r.isValid(), r.toMSecsSinceEpoch());
    }
    case Kind::Date: {
        const QDate l = left.toDate(), r = right.toDate();
        return validLess(l.isValid(), l.toJulianDay(), r.isValid(), r.toJulianDay());
    }
    case Kind::Time: {
        const QTime l = left.toTime(), r = right.toTime();
        return validLess(l.isValid(), l.msecsSinceStartOfDay(), r.isValid(),
                         r.msecsSinceStartOfDay());
    }
    case Kind::Other:
        break;
    }
    // Unlisted types are grouped by type id first, so texts are compared only within one type.
    if (left.userType() != right.userType())
        return left.userType() < right.userType();
    return QString::compare(left.toString(), right.toString(), Qt::CaseSensitive) < 0;
}
