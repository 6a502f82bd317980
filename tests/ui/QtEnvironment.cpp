// SPDX-License-Identifier: GPL-3.0-or-later
// One QApplication for each test program, on the offscreen platform with the null sound device
// unless the environment says otherwise. The main window registers the file types at start-up:
// the desktop's folders are temporary ones, so that no test writes into the real home.
#include "ui/toolkit/Layout.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (qEnvironmentVariableIsEmpty("KELVARO_AUDIO")) {
            qputenv("KELVARO_AUDIO", "null");
        }
        ASSERT_TRUE(desktopHome_.isValid());
        qputenv("XDG_CONFIG_HOME", desktopHome_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", desktopHome_.filePath(QStringLiteral("data")).toUtf8());
        kelvaro::ui::Layout::PrepareScreenScaling();
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "kelvaro-tests";
    char* argv_[2] = {name_, nullptr};
    QTemporaryDir desktopHome_;
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
