#pragma once
// The project dialog's checks (ValidateForm) without the dialog: the values
// as typed, the messages through a sink, the extraction through a callback
// that opens the extraction dialog with a preset (0 peak only, 1 simple,
// 2 reduced) and returns whether it ended with OK. UI thread.
#include "app/ProjectOperations.h"

#include <functional>

namespace orv {

enum class TFormField { None, Video, WAV, Peak, Subtitle, Project };

struct TFormCheck {
    bool Ok = true;
    TFormField Focus = TFormField::None; // the box to focus after an error
};

// wavTyped / peakTyped: the box holds a name the user typed (not one the
// dialog filled in). A blank or unusable project file name is refused too.
TFormCheck ValidateProjectForm(const TProjectFormValues& values, bool isNew, bool wavTyped, bool peakTyped,
                               IMessageSink& messages, const std::function<bool(int preset)>& extract);

} // namespace orv
