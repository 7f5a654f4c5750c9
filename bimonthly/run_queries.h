#pragma once
// The queries of a generation run and of its conferência: the datasets the passes fill with their
// SQL, each on the connection of its year, with the columns the passes take declared (a result
// that lacks one is refused with the dataset's field-not-found error). They belong to the run; the
// data module only lends the connections.

#include "shell/data_module.h"

namespace siops {

struct RunQueries {
    explicit RunQueries(Tdm& dm);

    QuerySlot cdsRECEITAS_SEG, cdsDESPESA_SEG, cdsSUB_SEG;  // the following year's, on ConexaoSeg
    QuerySlot cdsRECEITAS_BIM, cdsDESPESA_BIM, cdsSUB_BIM;  // the bimester's, on Conexao
    QuerySlot qrAux_Atual;                                  // the pre-checks' counts, on Conexao
};

}  // namespace siops
