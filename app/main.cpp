#include <QApplication>

#include "app/vemoapp.h"
#include "model/runtimedir.h"

int main(int argc, char** argv)
{
    ensureRuntimeDir();
    QApplication application(argc, argv);
    CVemoApp::setIdentity();
    CVemoApp::installQtTranslations();
    CVemoApp app;
    if (!app.initInstance(QApplication::arguments().mid(1)))
        return 1;
    return QApplication::exec();
}
