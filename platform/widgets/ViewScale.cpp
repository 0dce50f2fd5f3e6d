#include "widgets/ViewScale.h"

int FittingStep(int width, int height, int viewWidth, int viewHeight) {
    for (int step = static_cast<int>(ZoomSteps.size()) - 1; step > 0; --step)
        if (ZoomSteps[step].Extent(width) <= viewWidth && ZoomSteps[step].Extent(height) <= viewHeight)
            return step;
    return 0;
}
