// What the service loads or reads with its rights, and the folders that it makes for itself: only what none but
// the trusted accounts can change, from the root down. The cases that give a file to another user need root.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/file_rights.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/shared_library.h"
#include "tests/support/posix/child_process.h"
#include "tests/support/test_pc.h"

namespace trv::os {
namespace {

constexpr uid_t kOtherUser = 65534;

/// A stand-in PC of its own for each case, which others may look into, as the real root may.
struct Tree {
    Tree() { EXPECT_EQ(chmod(pc.Folder().c_str(), 0755), 0); }

    /// A folder of root's, as an installation folder would be, with a copy of the package in it.
    void Package(const std::string& folder,
                 const std::string& built = test::LinuxBinary("TestUpgradePackage.so")) {
        pc.Write(folder + "/Quarlink.so", ReadFile(built).value());
        Mode(folder, 0755);
    }
    void Link(const std::string& name, const std::string& target, uid_t owner = 0) const {
        EXPECT_EQ(symlink(target.c_str(), pc.Path(name).c_str()), 0) << name;
        EXPECT_EQ(lchown(pc.Path(name).c_str(), owner, owner), 0) << name;
    }
    void Give(const std::string& name, uid_t owner) const {
        EXPECT_EQ(chown(pc.Path(name).c_str(), owner, owner), 0) << name;
    }
    void Mode(const std::string& name, mode_t mode) const {
        EXPECT_EQ(chmod(pc.Path(name).c_str(), mode), 0) << name;
    }
    /// "@" stands for the PC's folder.
    std::string Shown(std::string text) const {
        if (const size_t at = text.find('@'); at != std::string::npos)
            text.replace(at, 1, pc.Folder());
        return text;
    }

    const test::TestPc pc;
};

struct TrustedFiles : testing::Test {
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "Only root can give a file to another user.";
    }
};

struct Placement {
    const char* what;
    std::function<void(Tree&)> place;
    /// Where the package is then looked for.
    const char* path;
    TrustedLoad::Status status;
    /// The reason, as Tree::Shown() takes it.
    const char* why;
};

TEST_F(TrustedFiles, AreLoadedOnlyWhereNoFolderOnTheWayLetsOthersChangeThem) {
    using enum TrustedLoad::Status;
    const Placement cases[] = {
        {"a package of root's", [](auto& t) { t.Package("install"); }, "install/Quarlink.so", Loaded, ""},
        {"root's folder in a sticky folder",
         [](auto& t) {
             t.Package("tmp/install");
             t.Mode("tmp", 01777);
         },
         "tmp/install/Quarlink.so", Loaded, ""},
        {"a package of root's in a sticky folder",
         [](auto& t) {
             t.Package("tmp");
             t.Mode("tmp", 01777);
         },
         "tmp/Quarlink.so", Loaded, ""},
        {"a user's folder in a sticky folder",
         [](auto& t) {
             t.Package("tmp/install");
             t.Mode("tmp", 01777);
             t.Give("tmp/install", kOtherUser);
         },
         "tmp/install/Quarlink.so", Untrusted, "its folder is owned by user 65534"},
        {"root's link in a sticky folder",
         [](auto& t) {
             t.Package("install");
             t.pc.Write("tmp/unrelated", "");
             t.Mode("tmp", 01777);
             t.Link("tmp/install", t.pc.Path("install"));
         },
         "tmp/install/Quarlink.so", Loaded, ""},
        {"a user's link in a sticky folder",
         [](auto& t) {
             t.Package("install");
             t.pc.Write("tmp/unrelated", "");
             t.Mode("tmp", 01777);
             t.Link("tmp/install", t.pc.Path("install"), kOtherUser);
         },
         "tmp/install/Quarlink.so", Untrusted, "the link @/tmp/install is owned by user 65534"},
        {"a folder above that a group may write to",
         [](auto& t) {
             t.Package("opt/trelvane/install");
             t.Mode("opt", 0775);
         },
         "opt/trelvane/install/Quarlink.so", Untrusted, "the folder @/opt can be written by group 0"},
        {"a folder above that every user may write to",
         [](auto& t) {
             t.Package("opt/trelvane");
             t.Mode("opt", 0777);
         },
         "opt/trelvane/Quarlink.so", Untrusted, "the folder @/opt can be written by every user"},
        {"a link in root's folder, relative",
         [](auto& t) {
             t.Package("opt/install");
             t.Link("opt/current", "install", kOtherUser);
         },
         "opt/current/Quarlink.so", Loaded, ""},
        {"a link in root's folder, to a folder that another user may change",
         [](auto& t) {
             t.Package("home/install");
             t.Give("home", kOtherUser);
             t.pc.Write("opt/unrelated", "");
             t.Link("opt/current", t.pc.Path("home/install"));
         },
         "opt/current/Quarlink.so", Untrusted, "the folder @/home is owned by user 65534"},
        {"a link in a user's folder",
         [](auto& t) {
             t.Package("install");
             t.pc.Write("home/unrelated", "");
             t.Give("home", kOtherUser);
             t.Link("home/current", t.pc.Path("install"));
         },
         "home/current/Quarlink.so", Untrusted, "the folder @/home is owned by user 65534"},
        {"a link to a package",
         [](auto& t) {
             t.Package("install");
             t.Link("install/Quarlink.so.1", "Quarlink.so");
         },
         "install/Quarlink.so.1", Untrusted, "it is a link to elsewhere"},
        {"a package of a user's",
         [](auto& t) {
             t.Package("install");
             t.Give("install/Quarlink.so", kOtherUser);
         },
         "install/Quarlink.so", Untrusted, "it is owned by user 65534"},
        {"a package that every user may write to",
         [](auto& t) {
             t.Package("install");
             t.Mode("install/Quarlink.so", 0666);
         },
         "install/Quarlink.so", Untrusted, "it can be written by every user"},
        {"no package", [](auto& t) { t.pc.Write("install/unrelated", ""); }, "install/Quarlink.so", NotFound,
         ""},
        {"no folder", [](auto&) {}, "install/Quarlink.so", NotFound, ""},
    };
    for (const auto& [what, place, path, status, why] : cases) {
        Tree tree;
        place(tree);
        TrustedLoad load = LoadTrustedLibrary(tree.pc.Path(path));
        EXPECT_EQ(load.status, status) << what;
        EXPECT_EQ(load.why, tree.Shown(why)) << what;
        EXPECT_EQ(static_cast<bool>(load.library), status == Loaded) << what;
        if (status == Loaded) {
            EXPECT_NE(load.library.Find<void()>("check_next_action"), nullptr) << what;
        }
    }
}

TEST_F(TrustedFiles, AreLoadedAfreshWhileTheOneBeforeIsStillLoaded) {
    Tree tree;
    tree.Package("install");
    const TrustedLoad first = LoadTrustedLibrary(tree.pc.Path("install/Quarlink.so"));
    ASSERT_EQ(first.status, TrustedLoad::Status::Loaded);
    // Loaded again, the same file answers to the names of both descriptors, which the next file may get.
    const TrustedLoad firstAgain = LoadTrustedLibrary(tree.pc.Path("install/Quarlink.so"));
    ASSERT_EQ(firstAgain.status, TrustedLoad::Status::Loaded);
    tree.Package("install", test::LinuxBinary("TestForeignPackage.so"));
    const TrustedLoad second = LoadTrustedLibrary(tree.pc.Path("install/Quarlink.so"));
    ASSERT_EQ(second.status, TrustedLoad::Status::Loaded);
    EXPECT_NE(first.library.Find<void()>("check_next_action"), nullptr);
    EXPECT_EQ(second.library.Find<void()>("check_next_action"), nullptr) << "the new file, not the one before";
}

struct FolderCase {
    const char* what;
    std::function<void(Tree&)> place;
    bool usable;
    const char* refusal;
    const char* repaired;
    /// The folder's mode afterwards.
    mode_t mode;
};

TEST_F(TrustedFiles, GiveAFolderThatOthersMayWriteToTheRightsOfANewOne) {
    const FolderCase cases[] = {
        {"a new folder", [](auto&) {}, true, "", "", 0700},
        {"root's folder for every user", [](auto& t) { t.Mode("data/Trelvane", 0777); }, true, "",
         "can be written by every user", 0700},
        {"root's sticky folder for every user", [](auto& t) { t.Mode("data/Trelvane", 01777); }, true, "",
         "can be written by every user", 0700},
        {"root's folder for a group", [](auto& t) { t.Mode("data/Trelvane", 0770); }, true, "",
         "can be written by group 0", 0700},
        {"root's folder that others may only read", [](auto& t) { t.Mode("data/Trelvane", 0755); }, true, "",
         "", 0755},
        {"a user's folder",
         [](auto& t) {
             t.Mode("data/Trelvane", 0777);
             t.Give("data/Trelvane", kOtherUser);
         },
         false, "is owned by user 65534", "", 0777},
        {"a folder above for every user", [](auto& t) { t.Mode("data", 0777); }, false,
         "lies past the folder @/data, which can be written by every user", "", 0755},
    };
    for (const auto& [what, place, usable, refusal, repaired, mode] : cases) {
        Tree tree;
        const bool fresh = std::string_view{what} == "a new folder";
        tree.pc.Write(fresh ? "data/unrelated" : "data/Trelvane/unrelated", "");
        place(tree);
        const TrustedFolder made = MakeTrustedFolder(tree.pc.Path("data/Trelvane"));
        EXPECT_EQ(made.usable, usable) << what;
        EXPECT_EQ(made.refusal, tree.Shown(refusal)) << what;
        EXPECT_EQ(made.repaired, repaired) << what;
        struct stat status {};
        EXPECT_EQ(lstat(tree.pc.Path("data/Trelvane").c_str(), &status), 0) << what;
        EXPECT_EQ(status.st_mode & 07777, mode) << what;
    }
}

TEST_F(TrustedFiles, AreReadOnlyWhenNoOtherAccountCanChangeThem) {
    const struct {
        const char* what;
        std::function<void(Tree&)> place;
        const char* why;
    } cases[] = {
        {"root's file", [](auto&) {}, ""},
        {"a user's file", [](auto& t) { t.Give("data/lto.dat", kOtherUser); }, "is owned by user 65534"},
        {"a file for every user", [](auto& t) { t.Mode("data/lto.dat", 0666); },
         "can be written by every user"},
        {"a link to root's file",
         [](auto& t) {
             t.pc.Write("data/elsewhere", "orbits");
             EXPECT_EQ(unlink(t.pc.Path("data/lto.dat").c_str()), 0);
             t.Link("data/lto.dat", "elsewhere");
         },
         "is a link to elsewhere"},
    };
    for (const auto& [what, place, why] : cases) {
        Tree tree;
        tree.pc.Write("data/lto.dat", "orbits");
        place(tree);
        std::string reason = "not set";
        const auto content = ReadTrustedFile(tree.pc.Path("data/lto.dat"), 100, reason);
        EXPECT_EQ(reason, why) << what;
        EXPECT_EQ(content, *why ? std::nullopt : std::optional<std::string>{"orbits"}) << what;
    }
    Tree tree;
    std::string reason;
    EXPECT_EQ(ReadTrustedFile(tree.pc.Path("missing"), 100, reason), std::nullopt);
    EXPECT_EQ(reason, "");
}

}  // namespace
}  // namespace trv::os
