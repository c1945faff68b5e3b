// Appending records to the results log: whole records reach the file, and a
// write that fails or stops short leaves the file exactly as it was.
#include "platform/records.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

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
