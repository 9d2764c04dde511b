/*
 * Builds the program's long-lived objects: the document manager at construction, and the main
 * frame in initInstance, which becomes the manager's dialog owner and, through its createView, the
 * manager's view factory. The frame is shown before any project opens.
 */
#include "app/vemoapp.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/documentmanager.h"
#include "app/mainframe.h"

CVemoApp::CVemoApp() : m_manager(std::make_unique<DocumentManager>()) {}

CVemoApp::~CVemoApp()
{
    // The frame goes first because it was built holding the manager's pointer.
    m_frame.reset();
    m_manager.reset();
}

void CVemoApp::setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vemo 5.10"));
    QCoreApplication::setApplicationName(QStringLiteral("Vemo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("5.0"));
}

bool CVemoApp::installQtTranslations()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool CVemoApp::initInstance(const QStringList& arguments)
{
    m_frame = std::make_unique<CMainFrame>(m_manager.get());
    m_manager->setDialogOwner(m_frame.get());
    m_manager->setViewFactory([this](CVemoDoc* doc) { return m_frame->createView(doc); });

    QString path;
    // The first argument not starting with '-' is the project path and later ones are ignored, so
    // {"-x", "a", "b"} opens a only.
    for (const QString& a : arguments) {
        if (!a.startsWith(QLatin1Char('-'))) {
            path = a;
            break;
        }
    }
    m_frame->resize(1200, 800);
    m_frame->show();
    if (path.isEmpty())
        return m_manager->newDocument() != nullptr;
    // A file that does not open (a double-click on a damaged project) has
    // said why; the program stays, empty, for the next one.
    m_manager->openDocument(path);
    return true;
}
