// The settings folder and the file type registration, in temporary XDG folders.

#include "shell/FileTypes.h"
#include "shell/SettingsKey.h"
#include "signal/Errors.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace kelvaro::shell {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Shell : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvaro-shell-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        config_ = root_ / "config";
        data_ = root_ / "data";
        fs::create_directories(root_ / "system");
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_, config_, data_;
};

TEST_F(Shell, SettingsFolderIsCreatedAtCloseAndOpenedLater) {
    EXPECT_EQ(SettingsFolder(), (config_ / "KVR").string());
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Missing);
    EXPECT_FALSE(fs::exists(config_ / "KVR"));
    CreateSettingsKey();
    EXPECT_TRUE(fs::is_directory(config_ / "KVR"));
    EXPECT_TRUE(fs::is_empty(config_ / "KVR"));
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Opened);
    CreateSettingsKey();
    EXPECT_TRUE(fs::is_directory(config_ / "KVR"));
}

TEST_F(Shell, ALinkToAFolderIsAValidSettingsFolder) {
    fs::create_directories(config_);
    fs::create_directories(root_ / "elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", config_ / "KVR");
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Opened);
    EXPECT_TRUE(fs::is_symlink(config_ / "KVR"));
}

TEST_F(Shell, AnEntryThatIsNoFolderIsRemovedWithoutFollowingLinks) {
    fs::create_directories(config_);
    std::ofstream(root_ / "precious") << "keep";
    std::ofstream(config_ / "other") << "keep";

    std::ofstream(config_ / "KVR") << "not a folder";
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Reset);
    EXPECT_FALSE(fs::exists(fs::symlink_status(config_ / "KVR")));

    fs::create_symlink(root_ / "precious", config_ / "KVR");
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Reset);
    EXPECT_FALSE(fs::exists(fs::symlink_status(config_ / "KVR")));
    EXPECT_EQ(ReadText(root_ / "precious"), "keep");

    fs::create_symlink(root_ / "missing", config_ / "KVR");
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Reset);
    EXPECT_FALSE(fs::exists(fs::symlink_status(config_ / "KVR")));
    EXPECT_EQ(ReadText(config_ / "other"), "keep");
    EXPECT_STREQ(kSettingsResetMessage, "Error reading Registry values! Using default settings");
}

TEST_F(Shell, FirstStartRegistersBothTypesForTheProgram) {
    EXPECT_FALSE(IsScriptTypeRegistered());
    fs::create_directories(config_);
    std::ofstream(config_ / "mimeapps.list")
        << "[Added Associations]\ntext/plain=editor.desktop;\n[Default Applications]\n"
           "image/png=viewer.desktop\napplication/x-kelvaro-script=old.desktop\n";
    RegisterFileTypes("/opt/my apps/kelvaro");

    const std::string package = ReadText(data_ / "mime/packages/kelvaro.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-kelvaro-script\">\n"
                           "    <comment>Script</comment>\n    <glob pattern=\"*.kvs\"/>"),
              std::string::npos);
    EXPECT_NE(package.find("<mime-type type=\"application/x-kelvaro-preset\">\n"
                           "    <comment>Preset</comment>\n    <glob pattern=\"*.kvr\"/>"),
              std::string::npos);
    const std::string entry = ReadText(data_ / "applications/kelvaro.desktop");
    EXPECT_NE(entry.find("\nExec=\"/opt/my apps/kelvaro\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=application/x-kelvaro-script;application/x-kelvaro-preset;\n"),
              std::string::npos);
    EXPECT_EQ(ReadText(config_ / "mimeapps.list"),
              "[Added Associations]\ntext/plain=editor.desktop;\n[Default Applications]\n"
              "image/png=viewer.desktop\n"
              "application/x-kelvaro-script=kelvaro.desktop\n"
              "application/x-kelvaro-preset=kelvaro.desktop\n");
    EXPECT_TRUE(IsScriptTypeRegistered());
}

TEST_F(Shell, LaterStartsWriteNothing) {
    RegisterFileTypes("/usr/bin/kelvaro");
    const auto written = fs::last_write_time(data_ / "applications/kelvaro.desktop");
    fs::remove(config_ / "mimeapps.list");
    RegisterFileTypes("/somewhere/else/kelvaro");
    EXPECT_EQ(fs::last_write_time(data_ / "applications/kelvaro.desktop"), written);
    EXPECT_FALSE(fs::exists(config_ / "mimeapps.list"));
}

TEST_F(Shell, ATypeKnownToTheSystemCountsAsRegistered) {
    fs::create_directories(root_ / "system/mime");
    std::ofstream(root_ / "system/mime/types")
        << "application/x-other\napplication/x-kelvaro-script\n";
    EXPECT_TRUE(IsScriptTypeRegistered());
    RegisterFileTypes("/usr/bin/kelvaro");
    EXPECT_FALSE(fs::exists(data_));
}

TEST_F(Shell, ARegistrationThatCannotBeWrittenRaisesAndKeepsWhatWasDone) {
    fs::create_directories(data_ / "mime/packages");
    std::ofstream(data_ / "applications") << "a file where a folder belongs";
    try {
        RegisterFileTypes("/usr/bin/kelvaro");
        ADD_FAILURE() << "no error";
    } catch (const RegistryError& error) {
        EXPECT_STREQ(error.what(), "Failed to set data for ''");
    }
    EXPECT_TRUE(fs::exists(data_ / "mime/packages/kelvaro.xml"));
    EXPECT_FALSE(fs::exists(config_ / "mimeapps.list"));
}

TEST(ExecQuoting, AnyPathSurvivesTheDesktopEntryRules) {
    EXPECT_EQ(QuoteExecProgram("/usr/bin/kelvaro"), "/usr/bin/kelvaro");
    EXPECT_EQ(QuoteExecProgram("/opt/100%/kelvaro"), "/opt/100%%/kelvaro");
    EXPECT_EQ(QuoteExecProgram("/a b/c"), "\"/a b/c\"");
    EXPECT_EQ(QuoteExecProgram("/a\"b"), "\"/a\\\\\"b\"");
    EXPECT_EQ(QuoteExecProgram("/$x`y"), "\"/\\\\$x\\\\`y\"");
    EXPECT_EQ(QuoteExecProgram("/a\\b"), "\"/a\\\\\\\\b\"");
    EXPECT_EQ(QuoteExecProgram("/100% x"), "\"/100%% x\"");
    EXPECT_THROW(QuoteExecProgram("/a\nb"), RegistryError);
}

} // namespace
} // namespace kelvaro::shell
