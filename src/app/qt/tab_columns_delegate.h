#ifndef BRIMVALE_APP_QT_TAB_COLUMNS_DELEGATE_H_
#define BRIMVALE_APP_QT_TAB_COLUMNS_DELEGATE_H_

// Draws list entries whose fields are separated by tabs in the list's columns (app/tab_columns.h).
// Entries without a tab are drawn as usual.

#include <QStyledItemDelegate>
#include <vector>

#include "app/tab_columns.h"

class QListWidget;

namespace brimvale {

class TabColumnsDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Installs itself on list and measures every entry the list gets from now on.
  explicit TabColumnsDelegate(QListWidget* list);

  // The x offset of each column from the start of the text, first column at 0.
  std::vector<int> Stops() const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // Widens the columns for text; true when a stop moved.
  bool Measure(const QString& text);

  QListWidget* list_;
  TabColumns columns_;
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_QT_TAB_COLUMNS_DELEGATE_H_
