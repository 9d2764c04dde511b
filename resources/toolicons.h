#pragma once
// The tool-bar pictures, drawn by the program itself.

#include <QIcon>

QIcon toolIcon(int commandId);
// The program's icon (a pair of offset frames, red and cyan).
QIcon programIcon();
