#ifndef BRIMVALE_APP_QT_TAB_COLUMNS_DELEGATE_H_
#define BRIMVALE_APP_QT_TAB_COLUMNS_DELEGATE_H_

// Draws list entries whose fields are separated by tabs in columns, as list boxes with tab stops
// do: each field starts at its column's stop, and a column is as wide as its widest field so far
// plus a gap, so that no field runs into the next one. Entries without a tab are drawn as usual.

#include <QStyledItemDelegate>
#include <vector>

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
  std::vector<int> widths_;  // the widest field of each column
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_QT_TAB_COLUMNS_DELEGATE_H_
