// The waveform tests need an application object: queued stop notifications
// and the ruler's font. The offscreen platform draws without a display.
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {
class TGuiEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_waveform";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
    }
};
const auto* const registered = testing::AddGlobalTestEnvironment(new TGuiEnvironment);
} // namespace
