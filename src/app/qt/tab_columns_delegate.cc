#include "app/qt/tab_columns_delegate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <algorithm>

namespace brimvale {

namespace {

int TextMargin(const QWidget* widget) {
  const QStyle* style = widget ? widget->style() : QApplication::style();
  return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

}  // namespace

TabColumnsDelegate::TabColumnsDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {
  list->setItemDelegate(this);
  connect(list->model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            bool moved = false;
            for (int row = first; row <= last; ++row) moved |= Measure(list_->item(row)->text());
            if (moved) {
              list_->doItemsLayout();
              list_->viewport()->update();
            }
          });
}

bool TabColumnsDelegate::Measure(const QString& text) {
  if (!text.contains(QLatin1Char('\t'))) return false;
  const QFontMetrics metrics(list_->font());
  std::vector<int> widths;
  for (const QString& field : text.split(QLatin1Char('\t'))) {
    widths.push_back(metrics.horizontalAdvance(field));
  }
  return columns_.Widen(widths);
}

std::vector<int> TabColumnsDelegate::Stops() const {
  return columns_.Stops(QFontMetrics(list_->font()).averageCharWidth());
}

void TabColumnsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  if (!item.text.contains(QLatin1Char('\t'))) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QStringList fields = item.text.split(QLatin1Char('\t'));
  // The background, selection and focus as the style draws them, then the fields at their stops.
  item.text.clear();
  const QWidget* widget = item.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

  const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget)
                              .adjusted(TextMargin(widget), 0, -TextMargin(widget), 0);
  const QPalette::ColorGroup group =
      (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  painter->save();
  painter->setFont(item.font);
  painter->setPen(item.palette.color(
      group, (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
  const std::vector<int> stops = Stops();
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const int stop = static_cast<size_t>(i) < stops.size() ? stops[static_cast<size_t>(i)] : 0;
    QRect field = text_rect;
    field.setLeft(text_rect.left() + stop);
    painter->drawText(field, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fields[i]);
  }
  painter->restore();
}

QSize TabColumnsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.contains(QLatin1Char('\t')) && !columns_.widths().empty()) {
    const int width = Stops().back() + columns_.widths().back() + 2 * TextMargin(option.widget) + 4;
    size.setWidth(std::max(size.width(), width));
  }
  return size;
}

}  // namespace brimvale
