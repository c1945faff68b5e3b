// Appending records to the results log: whole records reach the file, and a
// write that fails or stops short leaves the file exactly as it was, also
// with other copies of the game appending at the same time, on a full disk,
// to a pipe, and with signals arriving meanwhile.
#include "platform/records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/twin.h"
#include "support.h"

namespace {

using support::ReadFile;

const char* const Log = "Results.txt";
const std::string OldBytes = "\nPlayer\nTotal Lines : 5\nFinal Score : 500\nFinal Level : 1\nPieces Placed : 30\n";
const std::string Record =
    "\nAI - Loser!\nTotal Lines : 18\nFinal Score : 2100\nFinal Level : 1\nPieces Placed : 63\nAI Level : 20 ms\n";

void Write(const char* name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

// Appends Record in a child process whose files may grow to at most limit
// bytes. The child's exit status: 0 when the append failed with the reason
// expected of a file-size limit, 1 when it succeeded, 2 for another reason.
int AppendInChildWithSizeLimit(rlim_t limit) {
    const pid_t child = fork();
    if (child == 0) {
        struct rlimit r;
        r.rlim_cur = limit;
        r.rlim_max = RLIM_INFINITY;
        setrlimit(RLIMIT_FSIZE, &r);
        std::string error;
        if (platform::append_record(Log, Record, &error)) {
            _exit(1);
        }
        _exit(error == "File too large" ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(AppendRecord, AppendsWholeRecordsCreatingTheFileWhenMissing) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    std::string error;
    ASSERT_TRUE(platform::append_record(Log, OldBytes, &error)) << error;
    EXPECT_EQ(ReadFile(Log), OldBytes);
    ASSERT_TRUE(platform::append_record(Log, Record, &error)) << error;
    EXPECT_EQ(ReadFile(Log), OldBytes + Record);
}

TEST(AppendRecord, WriteStoppedByTheFileSizeLimitLeavesTheFileAsItWas) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    Write(Log, OldBytes);
    const rlim_t old_size = OldBytes.size();
    const struct {
        const char* what;
        rlim_t limit;
    } cases[] = {
        {"no room at all", old_size},
        {"room for one byte", old_size + 1},
        {"room for all but the AI Level line", old_size + Record.size() - 17},
        {"one byte short", old_size + Record.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int status = AppendInChildWithSizeLimit(c.limit);
        // Not killed by SIGXFSZ: the limit is an ordinary write error.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadFile(Log), OldBytes);
    }
    EXPECT_EQ(WEXITSTATUS(AppendInChildWithSizeLimit(old_size + Record.size())), 1);
    EXPECT_EQ(ReadFile(Log), OldBytes + Record);
}

TEST(AppendRecord, DeviceThatIsFullIsAWriteError) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    ASSERT_EQ(symlink("/dev/full", Log), 0);
    std::string error;
    EXPECT_FALSE(platform::append_record(Log, Record, &error));
    EXPECT_EQ(error, "No space left on device");
}

TEST(AppendRecord, PipeIsRefusedAtOnceAndTheNullDeviceKeepsNothing) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    // Nobody reads the pipe: its bytes would vanish, and a big record would
    // wait for a reader for ever.
    ASSERT_EQ(mkfifo(Log, 0644), 0);
    std::string error;
    EXPECT_FALSE(platform::append_record(Log, Record + std::string(100000, 'x'), &error));
    EXPECT_EQ(error, "Is a pipe");
    ASSERT_EQ(unlink(Log), 0);
    ASSERT_EQ(symlink("/dev/null", Log), 0);
    EXPECT_TRUE(platform::append_record(Log, Record, &error)) << error;
}

// Another copy of the game, in a child: it takes the log's lock, says so on
// the pipe, appends its bytes under the lock after hold_ms and lets go.
class OtherCopy {
public:
    OtherCopy(const std::string& bytes, int hold_ms) : pid(-1) {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            const int fd = open(Log, O_RDWR | O_APPEND | O_CREAT, 0666);
            if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "!", 1) != 1) {
                _exit(2);
            }
            usleep(hold_ms * 1000);
            const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            _exit(written ? 0 : 1);
        }
        close(ready[1]);
        char c;
        if (read(ready[0], &c, 1) != 1) {
            pid = -1;
        }
        close(ready[0]);
    }
    // The child's exit status once it is done.
    int wait() {
        int status = -1;
        if (pid > 0) {
            waitpid(pid, &status, 0);
        }
        return status;
    }
    bool holds() const { return pid > 0; }

private:
    pid_t pid;
};

TEST(AppendRecord, CopiesTakeTurnsSoEveryAppendStaysWhole) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    Write(Log, OldBytes);
    OtherCopy other(OldBytes, 300);
    ASSERT_TRUE(other.holds());
    std::string error;
    EXPECT_TRUE(platform::append_record(Log, Record, &error)) << error;
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(ReadFile(Log), OldBytes + OldBytes + Record);
}

// Two copies ending many games at once: each game's two records stay
// together.
TEST(AppendRecord, GamesOfTwoCopiesAtOnceNeverInterleave) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    const std::string games[2] = {OldBytes + Record, Record + OldBytes};
    const int rounds = 300;
    pid_t children[2];
    for (int c = 0; c < 2; c++) {
        children[c] = fork();
        if (children[c] == 0) {
            std::string error;
            for (int i = 0; i < rounds; i++) {
                if (!platform::append_record(Log, games[c], &error)) {
                    _exit(1);
                }
            }
            _exit(0);
        }
    }
    for (int c = 0; c < 2; c++) {
        int status = -1;
        waitpid(children[c], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string log = ReadFile(Log);
    ASSERT_EQ(log.size(), 2 * rounds * games[0].size());
    int seen[2] = {0, 0};
    for (size_t at = 0; at < log.size(); at += games[0].size()) {
        const std::string game = log.substr(at, games[0].size());
        ASSERT_TRUE(game == games[0] || game == games[1]) << "at byte " << at;
        seen[game == games[1]]++;
    }
    EXPECT_EQ(seen[0], rounds);
    EXPECT_EQ(seen[1], rounds);
}

TEST(AppendRecord, LogLockedForLongIsAFailureThatLeavesItAsItWas) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    Write(Log, OldBytes);
    OtherCopy stuck("", 5300);
    ASSERT_TRUE(stuck.holds());
    std::string error;
    EXPECT_FALSE(platform::append_record(Log, Record, &error));
    EXPECT_EQ(error, "Locked by another program");
    EXPECT_EQ(ReadFile(Log), OldBytes);
    stuck.wait();
}

// A signal that would end the program during an append waits for its end:
// the record is in the log whole, then the signal ends the program.
TEST(AppendRecord, SignalDuringTheAppendEndsTheProgramAfterIt) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    for (int sig : {SIGHUP, SIGTERM, SIGUSR1}) {
        SCOPED_TRACE(sig);
        Write(Log, OldBytes);
        OtherCopy other("", 400);
        ASSERT_TRUE(other.holds());
        const pid_t child = fork();
        if (child == 0) {
            std::string error;
            _exit(platform::append_record(Log, Record, &error) ? 0 : 1);
        }
        usleep(150000);  // the child waits for the lock meanwhile
        kill(child, sig);
        int status = 0;
        waitpid(child, &status, 0);
        other.wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(ReadFile(Log), OldBytes + Record);
    }
}

// A small filesystem of its own, as root, mounted in the scratch folder
// and unmounted with it: tmpfs, which can reserve room beyond a file's end,
// or ext2 in a file, which cannot.
class SmallDisk {
public:
    SmallDisk(const support::ScratchFolder& scratch, const char* type, const char* tmpfs_size = "8k")
        : folder(scratch.path() + "/" + type), mounted(false) {
        if (getuid() != 0 || mkdir(folder.c_str(), 0755) != 0) {
            return;
        }
        if (std::string(type) == "tmpfs") {
            mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + tmpfs_size).c_str()) == 0;
        } else {
            const std::string image = folder + ".img";
            const std::string make = "truncate -s 256k " + image + " && mkfs.ext2 -q -F -m 0 -b 1024 " + image +
                                     " && mount -o loop " + image + " " + folder + " 2>/dev/null";
            mounted = std::system(make.c_str()) == 0;
        }
    }
    ~SmallDisk() {
        if (mounted) {
            umount(folder.c_str());
        }
        rmdir(folder.c_str());
    }
    bool ready() const { return mounted; }
    // Takes every free block but the slack after the files there now.
    bool fill() const {
        const std::string filler = folder + "/filler";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string block(1024, 'f');
        while (fd >= 0 && write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
        }
        const bool full = fd >= 0 && errno == ENOSPC;
        if (fd >= 0) {
            close(fd);
        }
        return full;
    }
    const std::string folder;

private:
    bool mounted;
};

// A full disk with 30 bytes left in the log's last block: where room can be
// reserved no byte is written; where it cannot, the 30 bytes written are
// taken back. Another copy appending its record meanwhile keeps it.
TEST(AppendRecord, FullDiskLeavesTheLogAsItWasAndKeepsAnotherCopysRecord) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    for (const char* type : {"tmpfs", "ext2"}) {
        SCOPED_TRACE(type);
        SmallDisk disk(scratch, type);
        if (!disk.ready()) {
            GTEST_SKIP() << "needs root to mount a small " << type;
        }
        ASSERT_EQ(chdir(disk.folder.c_str()), 0);
        const std::string filler(4096 - 30 - OldBytes.size(), 'x');
        Write(Log, filler);
        ASSERT_TRUE(disk.fill());
        OtherCopy other(OldBytes, 200);
        ASSERT_TRUE(other.holds());
        std::string error;
        EXPECT_FALSE(platform::append_record(Log, Record, &error));
        EXPECT_EQ(error, "No space left on device");
        EXPECT_EQ(other.wait(), 0);
        EXPECT_EQ(ReadFile(Log), filler + OldBytes);
        ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    }
}

// What one write() of the append to the log does, in the order the append
// makes them: writes `take` bytes of what it was given (all of them when
// take is past their end) and returns that, or, with `error`, writes nothing
// and fails with it. `other` is appended first by a writer that ignores
// the lock (through a file description of its own).
struct WriteStep {
    size_t take;
    std::string other;
    int error;
};
const size_t All = static_cast<size_t>(-1);

// Runs append_record(Log, Record) in a child whose writes to the log follow
// the script, as a file system that stops short or fails would make them:
// seccomp hands each write() on the log to a thread of the child's own,
// which does the write itself (in part, or not at all) and gives the
// result. The child's exit status: 0 when the append failed, 1 when it
// succeeded, 2 when the script could not be set up.
int AppendWithScriptedWrites(const std::vector<WriteStep>& script) {
    const pid_t child = fork();
    if (child != 0) {
        int status = -1;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    }
    const int other = open(Log, O_WRONLY | O_APPEND);
    // The log's descriptor will be this one, the lowest free, once let go.
    const int log_fd = open("/dev/null", O_RDONLY);
    if (other < 0 || log_fd < 0) {
        _exit(2);
    }
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(log_fd), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program;
    program.len = sizeof(filter) / sizeof(filter[0]);
    program.filter = filter;
    // The thread starts before the filter, which thus leaves its writes alone.
    volatile int listener = -1;
    std::thread writer([&] {
        while (listener < 0) {
            usleep(1000);
        }
        for (size_t i = 0;; i++) {
            struct seccomp_notif call;
            std::memset(&call, 0, sizeof(call));
            if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
                _exit(2);
            }
            const WriteStep step = i < script.size() ? script[i] : WriteStep{All, "", 0};
            if (!step.other.empty() && write(other, step.other.data(), step.other.size()) < 0) {
                _exit(2);
            }
            struct seccomp_notif_resp result;
            std::memset(&result, 0, sizeof(result));
            result.id = call.id;
            if (step.error != 0) {
                result.error = -step.error;
            } else {
                const char* bytes = reinterpret_cast<const char*>(call.data.args[1]);
                const size_t n = std::min<size_t>(step.take, call.data.args[2]);
                result.val = write(static_cast<int>(call.data.args[0]), bytes, n);
            }
            ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &result);
        }
    });
    writer.detach();
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        _exit(2);
    }
    const int fd =
        static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    if (fd < 0) {
        _exit(2);
    }
    listener = fd;
    close(log_fd);
    std::string error;
    _exit(platform::append_record(Log, Record, &error) ? 1 : 0);
}

// Blocks the file system gives a file of these bytes, written as the log was.
long long BlocksOf(const std::string& bytes) {
    Write("copy.txt", bytes);
    struct stat st;
    const long long blocks = stat("copy.txt", &st) == 0 ? st.st_blocks : -1;
    std::remove("copy.txt");
    return blocks;
}

long long BlocksOfLog() {
    struct stat st;
    return stat(Log, &st) == 0 ? st.st_blocks : -1;
}

// A write that stops short or fails takes back exactly the bytes this
// append wrote, and only while they end the log: a writer that ignores the
// lock (or a file system without locks) may have put bytes after them,
// which stay. The room reserved beyond the end is given back, past the end
// as it is then, so that no byte of such a writer is lost or cleared.
TEST(AppendRecord, FailedWriteTakesBackExactlyItsOwnBytesAndRoom) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    // The log fills its last block, so that the room reserved takes one more.
    const std::string old_log = std::string(4096 - OldBytes.size(), 'x') + OldBytes;
    const std::string mine = Record.substr(0, 10);
    const std::string theirs = "\nsomeone else's line\n";
    const struct {
        const char* what;
        std::vector<WriteStep> script;
        std::string log;
    } cases[] = {
        {"the first byte fails", {{0, "", EIO}}, old_log},
        {"stops short, then fails", {{10, "", 0}, {0, "", ENOSPC}}, old_log},
        {"another writer appends before the first byte fails", {{0, theirs, EIO}}, old_log + theirs},
        {"another writer appends after the bytes it wrote", {{10, "", 0}, {0, theirs, EIO}}, old_log + mine + theirs},
        {"another writer appends between two parts, then it fails",
         {{10, "", 0}, {5, theirs, 0}, {0, "", EIO}},
         old_log + mine + theirs + Record.substr(10, 5)},
        {"the whole record in two parts", {{10, "", 0}}, old_log + Record},
    };
    std::vector<std::string> places = {scratch.path()};
    SmallDisk tmpfs(scratch, "tmpfs", "64k");
    if (tmpfs.ready()) {
        places.push_back(tmpfs.folder);
    }
    for (const std::string& place : places) {
        ASSERT_EQ(chdir(place.c_str()), 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(place + ": " + c.what);
            Write(Log, old_log);
            const bool fails = c.log != old_log + Record;
            ASSERT_EQ(AppendWithScriptedWrites(c.script), fails ? 0 : 1);
            // What follows the first block, where the cases differ.
            EXPECT_EQ(ReadFile(Log).substr(4096), c.log.substr(4096));
            EXPECT_EQ(ReadFile(Log).substr(0, 4096), old_log);
            EXPECT_EQ(BlocksOfLog(), BlocksOf(c.log));
        }
        ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    }
}

// A face that keeps files in storage of its own is asked to save them once
// the record is in the file, and its failure is the append's failure.
class StorageFace : public platform::HeadlessTwin {
public:
    bool persist_files(std::string* error) override {
        seen = ReadFile(Log);
        *error = "storage refused";
        return false;
    }
    std::string seen;
};

TEST(AppendRecord, FaceSavesItsFilesAfterTheRecordIsWritten) {
    support::ScratchFolder scratch;
    ASSERT_TRUE(scratch.ready());
    StorageFace face;
    Write(Log, OldBytes);
    std::string error;
    EXPECT_FALSE(platform::append_record(Log, Record, &error));
    EXPECT_EQ(error, "storage refused");
    EXPECT_EQ(face.seen, OldBytes + Record);
}

}  // namespace
