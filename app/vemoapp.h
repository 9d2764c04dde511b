#pragma once
// Start-up and shut-down of the program: settings, the document manager,
// the main frame and the command line.

#include <QObject>
#include <QStringList>

#include <memory>

class CMainFrame;
class DocumentManager;

class CVemoApp : public QObject {
    Q_OBJECT
public:
    CVemoApp();
    ~CVemoApp() override;

    // Creates the main frame and processes the command line (the arguments
    // after the program's name): a project path opens it, no argument makes
    // a new project; a project that does not open leaves the window empty.
    // False when no window could be made.
    bool initInstance(const QStringList& arguments);

    CMainFrame* mainFrame() const { return m_frame.get(); }
    DocumentManager* documents() const { return m_manager.get(); }

    // The settings store's names: the product and its version.
    static void setIdentity();
    // Qt's own Chinese texts for the standard dialogs (file, print, colour,
    // message buttons), whatever the user's locale: the program speaks
    // Chinese only. False when the translation file is not installed; the
    // dialogs then stay in English and the program runs on.
    static bool installQtTranslations();

private:
    std::unique_ptr<DocumentManager> m_manager;
    std::unique_ptr<CMainFrame> m_frame;
};
