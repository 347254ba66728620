#ifndef HEADLESS_SHELL_HOST_H
#define HEADLESS_SHELL_HOST_H

#include "app/framework/Shell.h"

/// A window system that is not there, for running the shell without a display: the view keeps
/// the start size of the window less the panel, and nothing is shown or synchronised.
class HeadlessShellHost : public ShellHost
{
public:
    void GetViewportArea(int32* x, int32* y, int32* width, int32* height) override
    {
        *x = 0;
        *y = 0;
        *width = Shell::startWidth - Shell::panelWidth;
        *height = Shell::startHeight;
    }
    void SetProjection(int32, int32, int32, int32, float32, float32, float32, float32) override {}
    void SyncPanel() override {}
    void Quit(int32) override {}
    bool ShowsView() const override { return false; }
};

#endif
