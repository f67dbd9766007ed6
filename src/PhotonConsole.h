#pragma once
// The process's one log sink of the online logic. Progress lines are dropped; log entries
// (debugReturn, inherited) reach standard error.
#include <string>

#include "OutputListener.h"

class PhotonConsole : public OutputListener {
  public:
    // The sink, made on first call and never destroyed.
    static PhotonConsole* get();

    void write(const ExitGames::Common::JString& str) override;
    void writeLine(const ExitGames::Common::JString& str) override;
    void update();

  private:
    PhotonConsole() = default;
    void log(std::string& text);
};
