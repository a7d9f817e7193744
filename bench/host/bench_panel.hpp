// Opens the benchmark plugin's panel in the active panel, as F11 and Enter do.
#pragma once

#include <cstdio>

#include "host/app.hpp"

namespace quibel::bench {

inline bool OpenBenchPluginPanel(console::App& app, console::Console& console) {
    console.PostKeys({console::Key{far::VK_RETURN, 0, 0}});  // the only entry of the plugins menu
    app.RunPluginsMenu();
    if (!app.ActivePanel().IsPlugin()) {
        std::printf("the benchmark plugin did not open its panel\n");
        return false;
    }
    console.Redraw();
    return true;
}

}  // namespace quibel::bench
