#pragma once
// The sample country of a benchmark: its folder written once per size factor, the templates
// copied in, started up and with its working tables built, so each benchmark times its own step.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/datareg.h"
#include "app/start.h"
#include "generator.h"

namespace bench {

struct Country {
    std::filesystem::path folder;
    platform::ui::ScriptedServices ui;
    std::unique_ptr<data::Program> program;
};

inline Country& country(const std::string& name, int factor) {
    namespace fs = std::filesystem;
    static std::map<int, std::unique_ptr<Country>> countries;
    auto& c = countries[factor];
    if (!c) {
        c = std::make_unique<Country>();
        c->folder = fs::temp_directory_path() / (name + "_" + std::to_string(factor));
        fs::remove_all(c->folder);
        sample::write_folder(c->folder, {.factor = factor});
        fs::copy(fs::path(SK_TEMPLATE_DIR), c->folder / "ZOSTAVY", fs::copy_options::recursive);
        c->program = std::make_unique<data::Program>(c->folder, c->ui);
        app::start_up(*c->program);
        app::DATAREG(*c->program);
        // The start's files are written before any step is timed.
        c->program->workspace.settle_writes();
    }
    return *c;
}

}  // namespace bench
