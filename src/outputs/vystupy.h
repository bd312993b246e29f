#pragma once
// The outputs window `vystupy`: the criteria page, the summary and analytic page, the
// publications page, the one-school page and the two yearbook pages.
//
// Output procedures are handed in by name ("SUMAR", "JEDNOTKA", "PREHLAD", "ANALYT1" ..,
// "SIET", "SIET3"); a button whose procedure is not handed in is not shown.

#include <QDialog>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/program.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSettings;
class QTabWidget;
class QTreeWidget;

namespace outputs {

struct SchoolRow;

// One entry of the processor list, a setting of the user.
struct Processor {
    std::string meno;
    std::string tel;
    std::string mail;
    bool operator==(const Processor&) const = default;
};

// The array "spracovatelia" (keys meno, tel, mail) of settings; empty when absent.
std::vector<Processor> load_processors(QSettings& settings);
// The user's own settings file (INI format).
std::vector<Processor> load_processors();

// What an output procedure is handed by its button.
struct OutputRequest {
    std::filesystem::path meno;  // the workbook to write
    bool dotaz2 = false;         // Yes to "Chcete tlačiť aj jednotlivé odbory?"
    int integ = 0;               // 1 integrated pupils, 0 placed pupils (ANALYT5)
    std::string kodsko;          // the school of the one-school page (JEDNOTKA)
    int vyber1 = 1;              // the publications page's options
    std::string vyber2;
    int vyber3 = 1;
};
using OutputProcedure = std::function<void(const OutputRequest&)>;
using Procedures = std::map<std::string, OutputProcedure>;

// The output buttons of pages 2 and 3 in the order they stand.
struct OutputButton {
    int page;
    std::string caption;
    std::string object;
    bool question;  // asks "Chcete tlačiť aj jednotlivé odbory?"
    int integ;      // -1: sets no value
    std::string meno1;
    std::string subfolder;
    std::string procedure;
};
const std::vector<OutputButton>& output_buttons();

class Vystupy : public QDialog {
  public:
    Vystupy(data::Program& program, data::WindowValues& values, std::vector<Processor> processors,
            Procedures procedures, QWidget* parent = nullptr);

    QTabWidget* pages() const { return tabs_; }
    QWidget* page(int number) const;  // 1 .. 6; the yearbook pages are filled by their owner

    int vyber1() const;
    std::string vyber2() const;
    int vyber3() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Escape does not close the window

  private:
    struct CriterionControls {
        QListWidget* fixed = nullptr;
        QListWidget* detailed = nullptr;
        QCheckBox* check = nullptr;
    };

    void build_page1();
    void build_page2();
    void build_page3();
    void build_page4();
    QListWidget* add_overview(QWidget* page, QBoxLayout* layout);
    void fill_schools(const std::vector<SchoolRow>& schools);

    void set_detailed(std::size_t criterion, bool detailed);  // the check box's effect
    void clear_criteria();
    void check_limit(std::size_t criterion);  // a detailed list lost the focus
    void update_page2();
    void page_changed(int index);
    void leave_page1();
    void enter_page3();
    void enter_page4();
    void run_output(const OutputButton& button);
    void print_school();
    void processor_changed(const QString& name);

    data::Program& program_;
    data::WindowValues& values_;
    std::vector<Processor> processors_;
    Procedures procedures_;

    QTabWidget* tabs_ = nullptr;
    std::array<CriterionControls, 4> criteria_;
    std::vector<QListWidget*> overviews_;
    QComboBox* menozam_ = nullptr;
    QLineEdit* tel_ = nullptr;
    QLineEdit* dat_ = nullptr;
    QLineEdit* mail_ = nullptr;
    QButtonGroup* vyber1_ = nullptr;
    QComboBox* vyber2_ = nullptr;
    QButtonGroup* vyber3_ = nullptr;
    QTreeWidget* skoly_ = nullptr;
    int current_page_ = 0;
};

}  // namespace outputs
