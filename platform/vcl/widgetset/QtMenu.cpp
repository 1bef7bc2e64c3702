/*
 * Builds a QMenu from the entry tree and runs it at a screen point, returning the chosen entry's
 * tag. Fill walks the entries recursively. Each submenu takes its parent's style sheet and font,
 * so the flat look and the system font reach every level. The result is -1 when the loop is
 * refused or the menu closes without a choice.
 */
#include "vcl/widgetset/QtMenu.h"

#include "win32/driver/QtToolkit.h"
#include "win32/window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPoint>

namespace vcl::widgetset {
namespace {

// Every item carries the band on its left edge, so the band runs down the
// whole menu.
const char* const FlatLook =
    "QMenu { background: #FFFFFF; border: 1px solid #8A867A; padding: 0px; }"
    "QMenu::item { background: #FFFFFF; color: #000000; border-left: 24px solid #EFEDE8;"
    "  padding: 4px 20px 4px 8px; }"
    "QMenu::item:selected { background: #C1D2EE; border-left-color: #C1D2EE; }"
    "QMenu::item:disabled { color: #A0A0A0; }"
    "QMenu::separator { height: 5px; border-left: 24px solid #EFEDE8;"
    "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:0.39 #FFFFFF,"
    "  stop:0.4 #C5C2B8, stop:0.6 #C5C2B8, stop:0.61 #FFFFFF, stop:1 #FFFFFF); }";

void Fill(QMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        const QString caption = QString::fromStdString(entry.caption);
        QAction* action;
        if (!entry.children.empty()) {
            QMenu* sub = menu->addMenu(caption);
            // Set before Fill descends, so deeper submenus copy the style in turn.
            sub->setStyleSheet(menu->styleSheet());
            sub->setFont(menu->font());
            Fill(sub, entry.children);
            action = sub->menuAction();
        } else {
            action = menu->addAction(caption);
        }
        action->setEnabled(entry.enabled);
        // Only checked entries are made checkable, so an unchecked entry shows no check mark.
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        action->setData(entry.tag);
    }
}

}  // namespace

int TrackPopupMenu(const std::vector<MenuEntry>& entries, int x, int y, bool flat) {
    const pellumo::win32::NativeLoop loop;
    if (loop.Refused()) return -1;
    pellumo::win32::EnsureQtApplication();
    QMenu menu;
    menu.setObjectName(QStringLiteral("PellumoPopupMenu"));
    if (flat) menu.setStyleSheet(QString::fromLatin1(FlatLook));
    // The system's font, not the desktop theme's for menus.
    menu.setFont(QApplication::font());
    Fill(&menu, entries);
    QAction* chosen = menu.exec(QPoint(x, y));
    // A separator carries no data and never yields a tag; an entry left at its default tag also
    // gives -1.
    return chosen && chosen->data().isValid() ? chosen->data().toInt() : -1;
}

}  // namespace vcl::widgetset
