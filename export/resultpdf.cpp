#include "resultpdf.h"

#include "chartfill.h"
#include "reportpdf.h"

#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

namespace exporting {

QByteArray RenderResultPdf(const resultfile::OpenOutcome& outcome)
{
    return RenderReportPdf(resultfile::fromCp1251(outcome.resultName), resultfile::fromCp1251(outcome.report),
        ChartModelOf(outcome));
}

} // namespace exporting
