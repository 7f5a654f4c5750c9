#include <ostream>

#include "app/cli/cli.h"
#include "fixtures/demo_installation.h"
#include "shell/encoding.h"

namespace siops::cli {

namespace {
constexpr const char* kDemoHelp =
    "Uso: siops demo PASTA [--escala N] [--substituir]\n"
    "\n"
    "Cria em PASTA uma instalação de demonstração completa: NUVA.INI, as bases de dados\n"
    "ARQ2016/NUVA2016.FDB e ARQ2017/NUVA2017.FDB de um município fictício e as oito tabelas\n"
    "de códigos do SIOPS em TABDEF/. Depois, use: siops --config-dir PASTA ...\n"
    "\n"
    "  --escala N     tamanho do município: 1 (cidade pequena, padrão) a 20 (cidade grande)\n"
    "  --substituir   apaga e cria de novo uma instalação que já exista em PASTA\n";
}

int cmdDemo(Context& ctx) {
    std::string dir;
    demo::InstallationOptions options;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--help" || a == "-h") {
            ctx.out << kDemoHelp;
            return kOk;
        } else if (a == "--escala" && i + 1 < ctx.args.size()) {
            try {
                options.municipality.scale = static_cast<int>(toInteger(ctx.args[++i]));
            } catch (const std::exception&) {
                options.municipality.scale = 0;
            }
            if (options.municipality.scale < 1 || options.municipality.scale > 100) {
                ctx.err << "A escala deve ser um número de 1 a 100.\n";
                return kUsage;
            }
        } else if (a == "--substituir") {
            options.overwrite = true;
        } else if (!a.empty() && a[0] != '-' && dir.empty()) {
            dir = a;
        } else {
            ctx.err << "Opção desconhecida: " << a << "\n" << kDemoHelp;
            return kUsage;
        }
    }
    if (dir.empty()) {
        ctx.err << kDemoHelp;
        return kUsage;
    }
    try {
        const demo::Municipality m = demo::createInstallation(dir, options);
        ctx.out << "Instalação de demonstração criada em " << dir << "\n"
                << "  " << m.current.clientName << ", exercício " << m.current.year << "\n"
                << "  " << m.current.entities.size() << " entidades, " << m.current.revenue.size()
                << " contas de receita, " << m.current.expense.size() << " fichas de despesa\n";
        return kOk;
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return kError;
    }
}

}  // namespace siops::cli
