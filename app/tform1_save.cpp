// The Save commands of the main window.
#include "tform1.h"

namespace app {

void TForm1::mmAnalysisClick() { }

void TForm1::mmChartClick() { }

} // namespace app
