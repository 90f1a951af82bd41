// SPDX-License-Identifier: MIT

// The profile file survives the program being killed at any moment of a
// save: before it, during the writes of the new file, between its flush and
// the rename, and after.  A small program of the tests (saver/) saves whole
// generations of the table in a loop and is killed after a random short
// time, a thousand times (each a process forked by the saver, so that a kill
// costs little); after each kill the file must be absent (only
// before the first save ever) or exactly one complete generation, never
// older than the last save that was reported done.
#include <algorithm>
#include <cmath>
#include <random>

#include "child.h"
#include "generation.h"

namespace reliability {
namespace {

// Kill delays from a microsecond to twenty milliseconds, spread evenly over
// their orders of magnitude, so that early, middle and late moments of a
// save are all hit.
useconds_t RandomDelay(std::mt19937& random)
{
    std::uniform_real_distribution<double> exponent(0.0, 4.3);
    return (useconds_t)std::pow(10.0, exponent(random));
}

struct RunResult {
    int loaded = -1;          // the generation the saver read at its start
    int lastSaved = 0;        // the last save it reported done, 0 for none
    bool saveFailed = false;  // it showed a box: a save or the load failed
    std::string box;
};

// One churn of the saver's server, killed after delay once it is ready.
RunResult ReadRun(Child& server, useconds_t delay)
{
    RunResult run;
    server.Send("churn");
    std::string line;
    pid_t churn = -1;
    bool ready = false;
    while (!ready && server.ReadLine(line)) {
        if (line.rfind("pid ", 0) == 0)
            churn = std::stoi(line.substr(4));
        else if (line.rfind("loaded ", 0) == 0)
            run.loaded = std::stoi(line.substr(7));
        else if (line == "ready")
            ready = true;
        else if (line.rfind("box ", 0) == 0) {
            run.saveFailed = true;
            run.box = line;
            break;
        }
    }
    if (ready)
        usleep(delay);
    if (churn > 0)
        kill(churn, SIGKILL);
    // The server says "ended" once the churn is gone, after all it wrote.
    server.Send("reap");
    while (server.ReadLine(line) && line != "ended") {
        if (line.rfind("saved ", 0) == 0)
            run.lastSaved = std::stoi(line.substr(6));
        else if (line.rfind("box ", 0) == 0) {
            run.saveFailed = true;
            run.box = line;
        }
    }
    return run;
}

TEST(ProfileKilledDuringSave, FileIsAlwaysOneWholeGenerationOrAbsent)
{
    TempFolder folder("crash");
    ASSERT_TRUE(folder.Made());
    fs::path saver = CopyExecutable(PROFILE_SAVER, folder.Path());
    fs::path profile = folder.Path() / "profile_saver.PFB";
    Child::Options options = SaverOptions(folder.Path());

    std::random_device seedSource;
    unsigned seed = seedSource();
    std::mt19937 random(seed);
    const int wantedKills = 1000;
    long long deadline = NowMs() + 90 * 1000;

    int kills = 0, losses = 0, absentBeforeFirstSave = 0, stalePending = 0, saves = 0;
    int onDisk = 0;  // the generation the file holds, 0 while there is none
    std::vector<std::string> faults;
    Child::Options serverOptions = options;
    serverOptions.input = true;
    Child server(saver, {"serve"}, serverOptions);
    while (kills < wantedKills && NowMs() < deadline) {
        RunResult run = ReadRun(server, RandomDelay(random));
        ++kills;
        saves += run.lastSaved > 0 ? run.lastSaved - (run.loaded > 0 ? run.loaded : 0) : 0;
        std::string fault;
        if (run.saveFailed)
            fault = "the saver showed " + run.box;
        else if (run.loaded != onDisk)
            fault = "the start loaded generation " + std::to_string(run.loaded) + " of a file of generation " +
                    std::to_string(onDisk);

        int newest = std::max(onDisk, run.lastSaved);                      // what must be on disk at least
        int attempted = (run.lastSaved > 0 ? run.lastSaved : onDisk) + 1;  // what may be
        if (!PendingFiles(profile).empty())
            ++stalePending;
        if (!Exists(profile)) {
            if (onDisk != 0 || run.lastSaved != 0)
                fault = "the file is gone after generation " + std::to_string(newest);
            else
                ++absentBeforeFirstSave;
        } else {
            std::string reason;
            int generation = GenerationOfFile(FileBytes(profile), &reason);
            if (generation < 0)
                fault = "the file is damaged: " + reason;
            else if (generation < newest || generation > attempted)
                fault = "the file holds generation " + std::to_string(generation) + ", expected " +
                        std::to_string(newest) + " to " + std::to_string(attempted);
            else
                onDisk = generation;
        }
        if (!fault.empty()) {
            ++losses;
            faults.push_back("kill " + std::to_string(kills) + ": " + fault);
            if (Exists(profile)) {
                std::string reason;
                onDisk = std::max(0, GenerationOfFile(FileBytes(profile), &reason));
            }
        }
    }

    // Pending files of saves that were cut short, as kills leave them (and
    // as saves of old named them), must not stand in the way of the next
    // save, and are cleared when the program starts.
    {
        // A cut save holds the start of a whole file.
        std::vector<unsigned char> cut = GenerationFile(7);
        cut.resize(5000);
        for (const char* suffix : {".new", ".new-Ab3dE6"})
            std::ofstream(profile.string() + suffix, std::ios::binary)
                .write((const char*)cut.data(), (std::streamsize)cut.size());
        Child child(saver, {"churn"}, options);
        std::string line;
        int saved = 0;
        while (saved == 0 && child.ReadLine(line)) {
            if (line.rfind("saved ", 0) == 0)
                saved = std::stoi(line.substr(6));
            else if (line.rfind("box ", 0) == 0)
                break;
        }
        child.Signal(SIGKILL);
        child.Wait();
        std::string reason;
        EXPECT_GT(saved, onDisk) << "no save after a stale pending file: " << line;
        EXPECT_GE(GenerationOfFile(FileBytes(profile), &reason), saved) << reason;
        for (const char* suffix : {".new", ".new-Ab3dE6"})
            EXPECT_FALSE(Exists(profile.string() + suffix)) << suffix << " was not cleared";
    }

    printf("[ kills ] %d kills, %d losses; %d saves completed, %d kills left a pending file, "
           "%d came before the first save; last generation %d (seed %u)\n",
           kills, losses, saves, stalePending, absentBeforeFirstSave, onDisk, seed);
    // The first faults tell the story; a damaged file makes every later
    // start fail as well.
    for (size_t i = 0; i < faults.size() && i < 10; ++i)
        ADD_FAILURE() << faults[i];
    EXPECT_EQ(losses, 0);
    EXPECT_GT(onDisk, 0) << "no save was ever completed";
}

}  // namespace
}  // namespace reliability
