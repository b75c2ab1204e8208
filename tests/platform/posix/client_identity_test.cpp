// Wine names the owner of a connection's end only when it is another process than the one that asks, so this
// runs on Linux alone; the Windows service is tried with a client program of its own under Wine.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tuple>

#include "platform/client_identity.h"
#include "platform/posix/stand_in.h"
#include "platform/socket.h"
#include "tests/support/test_pc.h"

namespace trv::os {
namespace {

/// A file, and a connection on the loopback address whose client end is this process's.
struct ClientFiles : testing::Test {
    void SetUp() override {
        pc.Write("file", "content");
        ASSERT_TRUE(listener.Bind(0) && listener.Listen(1));
        client = Socket::Connect(listener.LocalPort(), 30000);
        ASSERT_TRUE(client && WaitReadable(listener, 30000));
        server = listener.Accept();
        connection = ConnectionOf(server);
    }

    const test::TestPc pc;
    const SocketLibrary sockets;
    const Socket listener = Socket::Create();
    Socket client;
    Socket server;
    LoopbackConnection connection;
};

TEST_F(ClientFiles, AreReadAsTheOwnerOfAConnectionThatStillStandsAndOnlyWhenRegularAndLocal) {
    EXPECT_EQ(connection.clientPort, client.LocalPort());
    EXPECT_EQ(connection.clientAddress, 0x7F000001u);

    // The same ports at another address of the loopback net are another connection, which nobody has made.
    for (uint32_t LoopbackConnection::*end :
         {&LoopbackConnection::clientAddress, &LoopbackConnection::serviceAddress}) {
        LoopbackConnection elsewhere = connection;
        elsewhere.*end = 0x7F000002;
        EXPECT_EQ(ReadFileAsClient(elsewhere, pc.Path("file"), 7).status, ClientFileStatus::UnknownClient);
    }

    const ClientFile file = ReadFileAsClient(connection, pc.Path("file"), 7);
    EXPECT_EQ(file.status, ClientFileStatus::Read);
    EXPECT_EQ(file.content, "content");
    for (const auto& [path, maxBytes, status] : {
             std::tuple{pc.Path("file"), size_t{6}, ClientFileStatus::TooLarge},
             {pc.Path("missing"), 7, ClientFileStatus::NotFound},
             {pc.Folder(), 7, ClientFileStatus::NotAFile},
             {"//server/share/file", 7, ClientFileStatus::NotLocal},
         })
        EXPECT_EQ(ReadFileAsClient(connection, path, maxBytes).status, status) << path;

    // Once closed, the connection's ends may still be listed a while, but they are no client's.
    client = {};
    server = {};
    EXPECT_EQ(ReadFileAsClient(connection, pc.Path("file"), 7).status, ClientFileStatus::UnknownClient);
}

TEST_F(ClientFiles, OfAnotherUserAreRefusedWhereTheServiceCannotTakeOnTheirRights) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the service and the client must be different users, and only root can switch users";
    // The client is root; the service, in a process of its own, the user nobody, who may not change groups.
    const pid_t service = fork();
    if (service == 0) {
        alarm(30);
        constexpr uid_t kNobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        const ClientFile file = ReadFileAsClient(connection, pc.Path("file"), 7);
        _exit(file.status == ClientFileStatus::UnknownClient ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(service, &status, 0), service);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

constexpr uid_t kNobody = 65534;

/// The same, with the client's end of the connection held by a program of the user nobody.
struct OtherUsersFiles : ClientFiles {
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP()
                << "the service and the client must be different users, and only root can switch users";
        ClientFiles::SetUp();
        ASSERT_EQ(pipe(m_release), 0);
        m_client = fork();
        if (m_client == 0) {
            alarm(30);
            close(m_release[1]);
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(2);
            const Socket own = Socket::Connect(listener.LocalPort(), 30000);
            char end = 0;
            _exit(own && read(m_release[0], &end, 1) == 0 ? 0 : 1);
        }
        close(m_release[0]);
        ASSERT_TRUE(WaitReadable(listener, 30000));
        server = listener.Accept();
        connection = ConnectionOf(server);
    }
    void TearDown() override {
        if (m_client <= 0)
            return;
        close(m_release[1]);
        int status = 0;
        ASSERT_EQ(waitpid(m_client, &status, 0), m_client);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }

private:
    int m_release[2] = {-1, -1};
    pid_t m_client = -1;
};

TEST_F(OtherUsersFiles, AreNotReachedThroughTheServicesOwnDescriptors) {
    // The user may read the file, but not enter its folder; the service holds it open.
    pc.Write("private/file", "private");
    ASSERT_EQ(chmod(pc.Folder().c_str(), 0711), 0);
    ASSERT_EQ(chmod(pc.Path("private").c_str(), 0700), 0);
    ASSERT_EQ(chmod(pc.Path("private/file").c_str(), 0644), 0);
    const FileDescriptor held{open(pc.Path("private/file").c_str(), O_RDONLY | O_CLOEXEC)};
    ASSERT_TRUE(held);
    const std::string descriptor = "/proc/self/fd/" + std::to_string(held.Get());
    ASSERT_EQ(symlink(descriptor.c_str(), pc.Path("link").c_str()), 0);

    EXPECT_EQ(ReadFileAsClient(connection, pc.Path("private/file"), 7).status, ClientFileStatus::NotFound);
    for (const std::string& path :
         {descriptor, "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(held.Get()),
          pc.Path("link")}) {
        const ClientFile file = ReadFileAsClient(connection, path, 7);
        EXPECT_EQ(file.status, ClientFileStatus::NotFound) << path;
        EXPECT_EQ(file.content, "") << path;
    }
    // An ordinary link is followed.
    pc.Write("open", "open");
    ASSERT_EQ(chmod(pc.Path("open").c_str(), 0644), 0);
    ASSERT_EQ(symlink(pc.Path("open").c_str(), pc.Path("to-open").c_str()), 0);
    EXPECT_EQ(ReadFileAsClient(connection, pc.Path("to-open"), 7).content, "open");
}

TEST_F(OtherUsersFiles, AreNotReachedFromTheServicesCurrentFolder) {
    // The user may read the file and enter its folder, but not the folder above, in which the service works.
    pc.Write("private/inner/file", "private");
    ASSERT_EQ(chmod(pc.Folder().c_str(), 0711), 0);
    ASSERT_EQ(chmod(pc.Path("private").c_str(), 0700), 0);
    ASSERT_EQ(chmod(pc.Path("private/inner").c_str(), 0755), 0);
    ASSERT_EQ(chmod(pc.Path("private/inner/file").c_str(), 0644), 0);
    const FileDescriptor was{open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    ASSERT_TRUE(was);
    ASSERT_EQ(chdir(pc.Path("private/inner").c_str()), 0);
    const ClientFile named = ReadFileAsClient(connection, pc.Path("private/inner/file"), 7);
    const ClientFile relative = ReadFileAsClient(connection, "file", 7);
    const ClientFile dotted = ReadFileAsClient(connection, "./file", 7);
    ASSERT_EQ(fchdir(was.Get()), 0);
    EXPECT_EQ(named.status, ClientFileStatus::NotFound);
    for (const ClientFile& file : {relative, dotted}) {
        EXPECT_EQ(file.status, ClientFileStatus::NotFound);
        EXPECT_EQ(file.content, "");
    }
}

TEST_F(ClientFiles, AreNotReadForAConnectionThatAnotherTookTheEndsOfAfterItWasReset) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the two programs must be different users, and only root can switch users";
    // The user nobody connects, sends a request and resets the connection before the service has seen that;
    // a root program then connects from the very same port, while the service still holds the reset socket.
    pc.Write("root", "secret");
    ASSERT_EQ(chmod(pc.Path("root").c_str(), 0600), 0);
    const pid_t reset = fork();
    if (reset == 0) {
        alarm(30);
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        Socket own = Socket::Connect(listener.LocalPort(), 30000);
        const linger abort{.l_onoff = 1, .l_linger = 0};
        if (!own ||
            setsockopt(static_cast<int>(own.NativeHandle()), SOL_SOCKET, SO_LINGER, &abort, sizeof abort) != 0)
            _exit(1);
        // Held until the service has taken it and sent something.
        _exit(WaitReadable(own, 30000) && own.Close() ? 0 : 1);
    }
    ASSERT_TRUE(WaitReadable(listener, 30000));
    const Socket taken = listener.Accept();
    const LoopbackConnection ofNobody = ConnectionOf(taken);
    ASSERT_TRUE(taken.SendAll(AsBytes("x"), 30000));
    int status = 0;
    ASSERT_EQ(waitpid(reset, &status, 0), reset);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    ASSERT_TRUE(WaitReadable(taken, 30000));

    const Socket root = Socket::Create();
    ASSERT_TRUE(root && root.Bind(ofNobody.clientPort) && root.ConnectTo(listener.LocalPort(), 30000));
    EXPECT_EQ(ReadFileAsClient(ofNobody, pc.Path("root"), 7).status, ClientFileStatus::UnknownClient);
    // The root program's own connection, once taken, is its own.
    ASSERT_TRUE(WaitReadable(listener, 30000));
    const Socket ofRoot = listener.Accept();
    EXPECT_EQ(ReadFileAsClient(ConnectionOf(ofRoot), pc.Path("root"), 7).content, "secret");
}

}  // namespace
}  // namespace trv::os
