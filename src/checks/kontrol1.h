#pragma once
// The one-school check window `kontrol1` ("Kontrola údajov z jednotkových výkazov"): a grid of
// the working header table `bqn`, sortable by its index tags and filtered by region, from which
// the user checks one school ("Skontroluj") or prints its report ("Vytlač výkaz").
//
// The window reads the header codes of `bqn`. Leaving the grid chooses the school of its current
// row (`m.kodsko`); one blank means none.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/kontrola.h"
#include "data/program.h"

class QButtonGroup;
class QTableWidget;

namespace checks {

// What the check windows call beyond the lists; the defaults are the program's own procedures.
struct CheckHooks {
    // The one-school run up to its list (check copies, `chybove`, the rule modules).
    std::function<bool(data::Program&, const std::string& kodsko)> chyby1 = CHYBY1;
    // The batch run up to its completeness check and list.
    std::function<bool(data::Program&, const BatchFilter&)> chyby2 = CHYBY2;
    // The per-school report `JEDNOTKA`.
    std::function<bool(data::Program&, const std::string& kodsko, const std::filesystem::path&)>
        jednotka;
    // The ORDER BY of an index tag of `bqn`; nothing for a name that is no tag.
    std::function<std::optional<std::string>(std::string_view tag)> bqn_order;
};

// The nine territory options of both check windows: "SR", then the regions "1" to "8".
const std::vector<std::string>& territory_buttons();

// The check windows' common frame: named KONTROLY, modal, resizable, no minimise or maximise
// button, closed only by the close box; a marked option stands out.
void make_check_window(QDialog& window, const char* caption);

class Kontrol1 : public QDialog {
  public:
    Kontrol1(data::Program& program, data::WindowValues& values, CheckHooks hooks,
             QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }
    QButtonGroup* kraj1() const { return kraj1_; }
    // The school codes the grid shows, top to bottom.
    std::vector<std::string> shown_codes() const;
    // True once a check has closed the window: a new one-school window is to open.
    bool reopen() const { return reopen_; }
    const std::string& meno1() const { return meno1_; }

    void skontroluj();
    void vytlac();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Escape does not close the window

  private:
    void fill_grid();
    void size_grid();
    std::string stored_code(int row) const;  // the school code of a grid row, as stored
    void sort_by(int column);
    void filter_region(int option);

    data::Program& program_;
    data::WindowValues& values_;
    CheckHooks hooks_;
    QTableWidget* grid_ = nullptr;
    QButtonGroup* kraj1_ = nullptr;
    int shown_region_ = 1;  // the territory option filtering the grid; 1: none
    std::string order_;     // the ORDER BY of the clicked header; empty: stored order
    std::string meno1_;
    bool reopen_ = false;
};

// Opens the window over `parent` until the user closes it, and a new one after every check.
void open_kontrol1(data::Program& program, data::WindowValues& values, QWidget* parent,
                   const CheckHooks& hooks);

}  // namespace checks
