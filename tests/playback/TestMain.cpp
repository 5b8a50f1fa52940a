// The playback tests need an application object for queued stop
// notifications. Like the program, they put LC_NUMERIC back to "C" after
// creating it: libmpv refuses to start otherwise.
#include <QGuiApplication>
#include <clocale>
#include <gtest/gtest.h>

namespace {
class TAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_playback";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
    }
};
const auto* const registered = testing::AddGlobalTestEnvironment(new TAppEnvironment);
} // namespace
