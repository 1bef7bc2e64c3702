// The program's QApplication: named after the program, so that the desktop
// (taskbars, window switchers, window rules) tells the programs apart by
// their windows' WM_CLASS; and the objects the driver lets go, deleted once
// no event of Qt's is being handled. Private to the Qt driver's files.
#pragma once

#include <string>
#include <vector>

class QObject;

namespace pellumo::win32 {

// The names the desktop knows the program by: the instance is the name of
// the executable ("fm"), the class the same with a capital first letter
// ("Fm"), as X programs have it.
std::string ProgramInstanceName();
std::string ProgramClassName();

// Creates the program's QApplication on the calling thread with Qt's
// options (say {"-platform", "xcb"}); the display must be reachable, or Qt
// ends the program (see OpenDisplayOrExit).
void NewApplication(const std::vector<std::string>& options = {});

// Deletes object once no event is being handled: at once when none is,
// else by the next turn of the program's loop. A window may be let go from
// one of its own event handlers; Qt's own deleteLater would wait for an
// event loop of Qt's, which the programs never run.
void DeleteWhenIdle(QObject* object);
// Deletes what waits for that, unless an event is being handled now. The
// driver calls it on each turn of the loop.
void DeleteIdleObjects();

}  // namespace pellumo::win32
