#pragma once
// What the windows share for showing stored values: texts without the blanks that pad them to
// their field's width, and lists and columns wide enough for what they hold.

#include <string>
#include <vector>

#include <QString>

class QAbstractScrollArea;
class QListWidget;
class QListWidgetItem;
class QWidget;

namespace platform::ui {

// A stored text as the user reads it: without its trailing blanks.
QString shown(const std::string& value);

// Fills a list with the texts shown trimmed; each item keeps its stored text (see `stored`).
void add_items(QListWidget* list, const std::vector<std::string>& values);
std::string stored(const QListWidgetItem* item);

// The width of `chars` average characters of the widget's font.
int text_width(const QWidget* widget, int chars);

// True when a text does not fit whole in a view's column `width` pixels wide.
bool cut_in_column(const QWidget* view, const QString& text, int width);

// Makes a list at least as wide as its widest item and `chars` characters, so it shows every item
// whole without a horizontal scroll bar.
void fit_to_items(QListWidget* list, int chars = 0);

// The outer width of a scrolling view whose contents are `content` pixels wide.
int outer_width(const QAbstractScrollArea* view, int content);

}  // namespace platform::ui
