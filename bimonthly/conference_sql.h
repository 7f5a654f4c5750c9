#pragma once
// The conferência's own queries: the accounts behind its findings. Read-only, on the objects the
// accounting database is known to offer; the dates are bound, nothing is pasted. Each has a form
// without the description for databases whose RECTAB or TABCATEC.NOME is missing.

namespace siops::sql {

// Revenue accounts with the amounts of the generation's revenue query, one row per account (the
// same accounts: budget accounts outside the 9510 group with a budget or a movement).
inline constexpr const char* kConferenceRevenueAccountsHead =
    "SELECT R.EMPRESA, R.FICHA, R.CODRE, R.CONTA_SIOPS_2016 AS CODIGO, ";
inline constexpr const char* kConferenceRevenueName =
    "(SELECT FIRST 1 T.NOMRE FROM RECTAB T WHERE T.CODRE = R.CODRE) AS NOMRE, ";
inline constexpr const char* kConferenceNoName = "CAST(NULL AS VARCHAR(1)) AS NOMRE, ";
inline constexpr const char* kConferenceRevenueBimester =
    "SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL, SUM(A.ORCADA_ATUAL) AS ORCADA_ATUAL, SUM(A.ATUAL) AS REALIZADO, "
    "(SELECT SUM(D.VALOR*-1) FROM RECORC_DEDUCOES D WHERE D.FICHA = R.FICHA "
    "AND (NOT D.CODRE_REF LIKE '95%') AND (NOT D.CODRE_REF LIKE '97%')) AS DEDUCOES, "
    "(SELECT SUM(D.VALOR*-1) FROM RECORC_DEDUCOES D WHERE D.FICHA = R.FICHA "
    "AND ((D.CODRE_REF LIKE '95%') OR (D.CODRE_REF LIKE '97%'))) AS FUNDEB "
    "FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A INNER JOIN RECDIS R ON R.FICHA = A.FICHA "
    "WHERE (R.EXTRA = 'N') AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') "
    "GROUP BY R.EMPRESA, R.FICHA, R.CODRE, R.CONTA_SIOPS_2016 "
    "HAVING (SUM(A.ORCADA_INICIAL) <> 0 OR (SUM(A.MES) <> 0))";
inline constexpr const char* kConferenceRevenueFollowing =
    "SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ATUAL "
    "FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A INNER JOIN RECDIS R ON R.FICHA = A.FICHA "
    "WHERE (R.EXTRA = 'N') AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') "
    "GROUP BY R.EMPRESA, R.FICHA, R.CODRE, R.CONTA_SIOPS_2016 "
    "HAVING (SUM(A.ORCADA_INICIAL) <> 0)";

// Health expense by entity, sub-function and category of the record, with the category's row of
// TABCATEC when there is one (KNOWN is NULL when there is none). PREV_ATUAL_SUB is the updated
// appropriation as the sub-function query sums it; the sub-function rows are these lines grouped.
inline constexpr const char* kConferenceExpenseLinesHead =
    "SELECT D.EMPRESA, D.SUBFUNCAO, A.CATEC, C.CATEC AS KNOWN, C.CONTA_SIOPS_2016 AS CODIGO, ";
inline constexpr const char* kConferenceExpenseName = "C.NOME AS NOME, ";
inline constexpr const char* kConferenceExpenseNoName = "CAST(NULL AS VARCHAR(1)) AS NOME, ";
inline constexpr const char* kConferenceExpenseBimester =
    "SUM(A.DOTAC) AS PREV_INICIAL, (SUM(A.DOTAC)+SUM(A.ALTDO)) AS PREV_ATUAL, SUM(A.EMPATUAL) AS EMPENHADO, "
    "SUM(A.LIQATUAL) AS LIQUIDADO, SUM(A.PAGOATUAL) AS PAGO, SUM((A.DOTAC)+(A.ALTDO)) AS PREV_ATUAL_SUB "
    "FROM DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A INNER JOIN DESDIS AS D ON D.FICHA = A.FICHA "
    "LEFT JOIN TABCATEC AS C ON C.CATEC = A.CATEC "
    "WHERE (D.EXTRA = 'N') AND (D.FUNCAO LIKE '10%') GROUP BY 1, 2, 3, 4, 5, 6";
inline constexpr const char* kConferenceExpenseFollowing =
    "SUM(A.DOTAC) AS DOTACAO "
    "FROM DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A INNER JOIN DESDIS AS D ON D.FICHA = A.FICHA "
    "LEFT JOIN TABCATEC AS C ON C.CATEC = A.CATEC "
    "WHERE (NOT D.EXTRA = 'S') AND (D.FUNCAO LIKE '10%') GROUP BY 1, 2, 3, 4, 5, 6";

}  // namespace siops::sql
