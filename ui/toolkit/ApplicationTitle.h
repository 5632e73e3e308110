// SPDX-License-Identifier: GPL-3.0-or-later
// The application title: the label of the program's message boxes, taken from its file name.
#pragma once

#include <QString>

namespace mutatesto {

// The title for an executable at `path`: the part after the last '/', cut before its first
// '.', every character after the first in lower case ('/opt/tools/MY.TOOL.EXE' gives 'My',
// '/home/u/dir.x/tool' gives 'tool'). Empty when the name starts with a dot.
[[nodiscard]] QString ApplicationTitleFromPath(const QString& path);

}  // namespace mutatesto
