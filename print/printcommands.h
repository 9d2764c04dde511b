#pragma once
// The two commands that open the printing dialogs: the main frame's test
// page command and the view's print command.

class CVemoDoc;
class QImage;
class QWidget;

namespace printcommands {

// Opens a fresh "打印测试页" dialog with its defaults (LPI 0, range 10,
// precision "1", width 7 inches) and runs it.
void runTestPage(QWidget* owner);

// Opens "打印预览" for the project's picture (the view's composite) with
// the project's canvas size, LPI and unit, on the default printer, and runs
// it. What is printed is the interlaced picture of the lenticular print,
// made anew at the printer's or the file's resolution.
void runPrintPreview(QWidget* owner, const QImage& composite, const CVemoDoc& doc, bool showLeft);

} // namespace printcommands
