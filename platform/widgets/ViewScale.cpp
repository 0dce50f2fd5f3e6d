/*
 * Tries the zoom steps from the largest down; step 0 is returned untested if none fits.
 */
#include "widgets/ViewScale.h"

int FittingStep(int Width, int Height, int ViewWidth, int ViewHeight) {
    for (int step = static_cast<int>(ZoomSteps.size()) - 1; step > 0; --step)
        if (ZoomSteps[step].Extent(Width) <= ViewWidth && ZoomSteps[step].Extent(Height) <= ViewHeight)
            return step;
    return 0;
}
