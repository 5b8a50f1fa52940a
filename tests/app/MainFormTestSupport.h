#pragma once
// What the window tests give a TMainForm in place of the user and the video:
// every question answered "No", and no renderer, so nothing plays.

#include "app/ProjectOperations.h"
#include "playback/Renderer.h"

#include <memory>

namespace orv::test {

struct TAnswerNo : IAskUser {
    TAnswer Ask(const QString&, const QString&, bool) override { return TAnswer::No; }
};

inline std::unique_ptr<TRenderer> NoRenderer(bool)
{
    return nullptr;
}

} // namespace orv::test
