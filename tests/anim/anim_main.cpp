// The animation tests run in one application with a settings folder of their own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/vemoapp.h"

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    CVemoApp::setIdentity();
    return RUN_ALL_TESTS();
}
