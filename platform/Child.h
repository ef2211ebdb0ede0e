#pragma once
// Programs started by this one, and the waits between: for a program that
// runs in the background of a session and starts another now and then.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"

// The folder of the running program's executable, without the last slash:
// the programs installed beside it are found there, never through PATH.
std::string ProgramFolder();

class TChildProcessImpl;

// One program at a time, started straight from its file (no shell), with
// this program's environment, standard error and signal defaults. Its end
// is an event of the message loop. A child that still runs when this
// object goes is left to run.
class TChildProcess {
public:
    TChildProcess();
    ~TChildProcess();
    // False, with Why, when it could not be started; also while the one
    // before still runs.
    bool Start(const std::string& Path, const std::vector<std::string>& Args, std::string& Why);
    bool Running() const;
    // After the child has ended: Status is its exit status, or 128 and the
    // signal's number when a signal ended it.
    std::function<void(int Status)> OnEnded;

private:
    std::unique_ptr<TChildProcessImpl> FImpl;
};

class TAlarmImpl;

// A single wake of the message loop after a wait of any length.
class TAlarm {
public:
    TAlarm();
    ~TAlarm();
    // Restarts the wait when one was running.
    void Start(unsigned Ms);
    void Stop();
    std::function<void()> OnAlarm;

private:
    friend struct TTestAccess<TAlarm>;
    std::unique_ptr<TAlarmImpl> FImpl;
};
