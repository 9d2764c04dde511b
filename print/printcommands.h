#pragma once
// The two commands that open the printing dialogs: the main frame's test
// page command and the view's print command.

class CVemoDoc;
class QImage;
class QWidget;

namespace printcommands {

// Opens a fresh "打印测试页" dialog with its defaults (range 10, precision
// "1", width 7 inches) and the LPI of the project in hand (0 without one),
// and runs it. A printed row chosen in it becomes the project's LPI, one
// step of its history.
void runTestPage(QWidget* owner, CVemoDoc* project);

// Opens "打印预览" for the project's picture with the project's canvas
// size, LPI and unit, on the default printer, and runs it. What is printed
// is the interlaced picture of the lenticular print, made anew at the
// printer's or the file's resolution; the preview shows its middle frame.
void runPrintPreview(QWidget* owner, const QImage& composite, const CVemoDoc& doc, bool showLeft);

} // namespace printcommands
