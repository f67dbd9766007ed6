#pragma once
// Where the online logic's progress lines and the room client's log output go.
#include "Common-cpp/inc/BaseListener.h"
#include "Common-cpp/inc/JString.h"

class OutputListener : public virtual ExitGames::Common::BaseListener {
  public:
    ~OutputListener() override = default;

    // A log entry of the client, the logger or the value types: one line on standard error,
    // tagged "Photon-Demo" with the priority the level maps to (1 errors, 2 warnings, 3 info,
    // 4 all, 0 the highest); an unknown level is said first and then logged at the highest.
    // Which levels arrive is decided upstream (the online logic passes errors and warnings).
    void debugReturn(int debugLevel, const ExitGames::Common::JString& string) override;

    // Progress text, without and with an end of line.
    virtual void write(const ExitGames::Common::JString& str) = 0;
    virtual void writeLine(const ExitGames::Common::JString& str) = 0;

  protected:
    OutputListener() = default;
    OutputListener(const OutputListener&) = default;
    OutputListener& operator=(const OutputListener&) = default;
};
