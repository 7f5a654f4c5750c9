#include "bimonthly/run_queries.h"

namespace siops {
namespace {

std::vector<FieldDef> fields(std::initializer_list<FieldDef> list) { return list; }

constexpr FieldType I = FieldType::Integer;
constexpr FieldType F = FieldType::Float;
constexpr FieldType T = FieldType::Text;

}  // namespace

RunQueries::RunQueries(Tdm& dm)
    : cdsRECEITAS_SEG("cdsRECEITAS_SEG", dm.ConexaoSeg,
                      fields({{"EMPRESA", I}, {"CODRE", T, 15}, {"ORCADA_INICIAL_ATUAL", F}})),
      cdsDESPESA_SEG("cdsDESPESA_SEG", dm.ConexaoSeg,
                     fields({{"EMPRESA", I}, {"CATEC", T, 14}, {"DOTACAO", F}})),
      cdsSUB_SEG("cdsSUB_SEG", dm.ConexaoSeg, fields({{"EMPRESA", I}, {"SUBFUNCAO", T, 3}, {"DOTACAO", F}})),
      cdsRECEITAS_BIM("cdsRECEITAS_BIM", dm.Conexao,
                      fields({{"EMPRESA", I, 0, true},
                              {"CODRE", T, 25},
                              {"ORCADA_INICIAL", F},
                              {"ORCADA_ATUAL", F},
                              {"REALIZADO", F},
                              {"DEDUCOES", F},
                              {"FUNDEB", F}})),
      cdsDESPESA_BIM("cdsDESPESA_BIM", dm.Conexao,
                     fields({{"EMPRESA", I},
                             {"CATEC", T, 14},
                             {"PREV_INICIAL", F},
                             {"PREV_ATUAL", F},
                             {"EMPENHADO", F},
                             {"LIQUIDADO", F},
                             {"PAGO", F}})),
      cdsSUB_BIM("cdsSUB_BIM", dm.Conexao,
                 fields({{"EMPRESA", I},
                         {"SUBFUNCAO", T, 3},
                         {"PREV_ATUAL", F},
                         {"EMPENHADO", F},
                         {"LIQUIDADO", F},
                         {"PAGO", F}})),
      qrAux_Atual("qrAux_Atual", dm.Conexao) {}

}  // namespace siops
