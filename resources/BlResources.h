#pragma once

// Registers the compiled-in resource bundle (":/blassistant.ico", ":/window/...", ...).
// The bundle lives in a static library, so nothing registers it on its own; the
// program and the tests call this once before loading any resource. Calling it
// again does nothing.
void initBlResources();
