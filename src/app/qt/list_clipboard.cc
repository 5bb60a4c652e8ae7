#include "app/qt/list_clipboard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QStringList>

namespace brimvale {

namespace {

QString Joined(const QListWidget* list, bool selected_only) {
  QStringList lines;
  for (int row = 0; row < list->count(); ++row) {
    const QListWidgetItem* item = list->item(row);
    if (selected_only && !item->isSelected()) continue;
    QString text = item->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.append(text);
  }
  return lines.join(QLatin1Char('\n'));
}

QAction* AddAction(QListWidget* list, const QString& caption, const QKeySequence& keys) {
  auto* action = new QAction(caption, list);
  if (!keys.isEmpty()) {
    action->setShortcut(keys);
    // The keys act on the list that has the focus, not on the window.
    action->setShortcutContext(Qt::WidgetShortcut);
  }
  list->addAction(action);
  return action;
}

}  // namespace

QString SelectedText(const QListWidget* list) { return Joined(list, true); }

QString AllText(const QListWidget* list) { return Joined(list, false); }

void EnableListCopy(QListWidget* list) {
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setContextMenuPolicy(Qt::ActionsContextMenu);
  QObject::connect(AddAction(list, QObject::tr("&Copy"), QKeySequence::Copy), &QAction::triggered,
                   list, [list] { QApplication::clipboard()->setText(SelectedText(list)); });
  QObject::connect(AddAction(list, QObject::tr("Copy &All"), QKeySequence()), &QAction::triggered,
                   list, [list] { QApplication::clipboard()->setText(AllText(list)); });
  QObject::connect(AddAction(list, QObject::tr("Select A&ll"), QKeySequence::SelectAll),
                   &QAction::triggered, list, [list] { list->selectAll(); });
}

}  // namespace brimvale
