#pragma once
// The batch check window `kontrol2` ("Spoločná kontrola údajov"): territory, school kind and
// founder options, and four check types; a click on a check type, even the one already chosen,
// starts that action with the other options as they stand. The window stays open afterwards.

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

#include "checks/kontrol1.h"
#include "checks/vypis.h"

class QButtonGroup;

namespace checks {

// The option buttons of the batch window, in the order of their values 1, 2, ...
const std::vector<std::string>& kind_buttons();
const std::vector<std::string>& founder_buttons();
const std::vector<std::string>& check_type_buttons();

class Kontrol2 : public QDialog {
  public:
    Kontrol2(data::Program& program, data::WindowValues& values, CheckHooks hooks,
             QWidget* parent = nullptr);

    // The option groups by control name: "kraj1", "Druh1", "Zriad1", "Kontrol1".
    QButtonGroup* group(const std::string& name) const;

    // The action values of the last check-type click.
    const BatchFilter& filter() const { return filter_; }
    const std::string& meno1() const { return meno1_; }
    const std::optional<std::filesystem::path>& meno() const { return meno_; }

    void start(CheckType type);

  protected:
    void keyPressEvent(QKeyEvent* event) override;  // Escape does not close the window

  private:
    data::Program& program_;
    data::WindowValues& values_;
    CheckHooks hooks_;
    BatchFilter filter_;
    std::string meno1_;
    std::optional<std::filesystem::path> meno_;
};

void open_kontrol2(data::Program& program, data::WindowValues& values, QWidget* parent,
                   const CheckHooks& hooks);

}  // namespace checks
