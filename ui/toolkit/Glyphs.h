// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the program: button glyphs with their disabled look, and the program icon.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace mutatesto {

inline constexpr int kGlyphSize = 18;

// The 18 x 18 button glyph drawn by the SVG resource at `path`, in colour for an enabled
// button and as a grey embossed shape (DisabledLook) for a disabled one.
[[nodiscard]] QIcon GlyphIcon(const QString& path);

// A grey version of a colour glyph: its shape in the disabled text colour over a white
// copy shifted one pixel down and right, like an engraved outline.
[[nodiscard]] QImage DisabledLook(const QImage& colour);

// The program icon (MAINICON), scalable.
[[nodiscard]] QIcon ProgramIcon();

}  // namespace mutatesto
