#pragma once
// The cursors of the photo tools, drawn by the program: 155 a pen,
// 156 a round target, 157 a thin cross, 167 a large circle.

#include <QCursor>

QCursor toolCursor(int id);
