/*
 * Turns blank-padded stored values into list entries and measures widths in the widget's own font
 * and style. A list item carries both forms, the trimmed text for display and the full one under
 * Qt::UserRole, so a selection can be traced back to its exact stored value.
 */
#include "platform/ui/widgets.h"

#include <QAbstractScrollArea>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace platform::ui {

QString shown(const std::string& value) {
    const auto end = value.find_last_not_of(' ');
    // "AB  " has its last non-blank at index 1, giving size 2; an empty or all-blank value gives
    // size 0.
    const std::size_t size = end == std::string::npos ? 0 : end + 1;
    return QString::fromUtf8(value.data(), qsizetype(size));
}

void add_items(QListWidget* list, const std::vector<std::string>& values) {
    for (const auto& value : values) {
        // Passing the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(shown(value), list);
        item->setData(Qt::UserRole, QString::fromStdString(value));
    }
}

std::string stored(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).toString().toStdString();
}

int text_width(const QWidget* widget, int chars) {
    return widget->fontMetrics().averageCharWidth() * chars;
}

bool cut_in_column(const QWidget* view, const QString& text, int width) {
    // The cell's margins take about a character on each side.
    const QFontMetrics& metrics = view->fontMetrics();
    // With a width of 100 and an average character of 7, texts up to 86 pixels count as whole.
    return metrics.horizontalAdvance(text) > width - 2 * metrics.averageCharWidth();
}

int outer_width(const QAbstractScrollArea* view, int content) {
    const int scroll_bar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    return content + 2 * view->frameWidth() + scroll_bar;
}

void fit_to_items(QListWidget* list, int chars) {
    int widest = text_width(list, chars);
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    // The item's own margins on both sides.
    const int margins = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
    list->setMinimumWidth(outer_width(list, widest + margins + 4));
}

}  // namespace platform::ui
