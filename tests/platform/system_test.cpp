// User folders by the XDG conventions, and facts about the machine.
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "platform/files.h"

namespace corvane::platform {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class Environment : public ::testing::Test {
 protected:
  // The original value is saved only on the first Set for a name, so setting the same variable
  // twice still restores what it held before the test. An empty value unsets the variable.
  void Set(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) saved_[name] = EnvironmentValue(name);
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
  // An empty saved value is restored as unset, so a variable that was set to an empty string
  // before the test comes back unset.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
  }
  std::map<std::string, std::string> saved_;
};

TEST_F(Environment, XdgFoldersComeFromTheEnvironmentWhenAbsoluteElseFromHome) {
  Set("HOME", "/home/player");
  Set("XDG_DATA_HOME", "/data");
  Set("XDG_CONFIG_HOME", "relative/config");  // ignored: not absolute
  // The empty value unsets the variable, which forces the fallback checked on the line after next.
  Set("XDG_RUNTIME_DIR", "");
  EXPECT_EQ(UserDataFolder(), "/data");
  EXPECT_EQ(UserConfigFolder(), "/home/player/.config");
  // With XDG_RUNTIME_DIR unset, the folder falls back to one whose name begins /tmp/corvane-.
  // rfind at position 0 is a prefix test.
  EXPECT_EQ(UserRuntimeFolder().rfind("/tmp/corvane-", 0), 0u);
  Set("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(UserRuntimeFolder(), "/run/user/1000");
}

TEST_F(Environment, DocumentsFolderComesFromUserDirsWithHomeExpanded) {
  // The configuration folder lies under the test framework's temporary folder and is given as an
  // absolute path, so XDG_CONFIG_HOME is honoured.
  const std::string config = ::testing::TempDir() + "corvane_xdg_config";
  CreateDirectories(config);
  Set("HOME", "/home/player");
  Set("XDG_CONFIG_HOME", config);
  // The entries use $HOME, which is expanded with the /home/player set above, not the real home.
  std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                            << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                            << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(UserDocumentsFolder(), "/home/player/Dokumente");
  // The temporary stream truncates the file. With no XDG_DOCUMENTS_DIR entry left, the folder
  // falls back to Documents under HOME.
  std::ofstream(config + "/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
  EXPECT_EQ(UserDocumentsFolder(), "/home/player/Documents");
}

TEST(SystemFacts, ProcessorCountAndExecutableFolderAreKnown) {
  EXPECT_GE(ProcessorCount(), 1);
  EXPECT_TRUE(IsDirectory(ExecutableFolder())) << ExecutableFolder();
}

}  // namespace
}  // namespace corvane::platform
