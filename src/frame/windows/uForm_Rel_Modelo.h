#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "platform/db/Query.h"
#include "platform/report/Relatorio.h"

class QGroupBox;
class QTimer;
class QToolButton;

// The base of every report window: a small dialog with the criteria box `gbCriterio` and the
// Visualizar button, carrying the banded report `qr` in the house style (page header with the
// system line, the establishment and the report name; column titles `bndInfo`; zebra detail rows
// `bndDetalhe`; footer with emission time, page number and module line).
//
// A report window adds its criteria controls to `gbCriterio` (their values come back on the next
// run), items to the bands, and overrides `actImprimirExecute`: validate, `GravaCriterios()`,
// fill `qryDados` through `AbreConsulta` (or `memDados`, pointing `qr.dados` at it), then call the
// base, which previews the report or says there is nothing to show.
class TfForm_Rel_Modelo : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfForm_Rel_Modelo(QWidget *parent = nullptr, const QString &objectName = QString());
    ~TfForm_Rel_Modelo() override;

    // Fills the header texts and shows the window modally; returns when it is closed.
    void ExibeRelatorio(const QString &titulo);

    // The report's entry point (Visualizar). Descendants run their own work first, then this.
    virtual void actImprimirExecute();

    // Replaces the query's text, binds it to the main connection and opens it. On failure the SQL
    // goes to "erro.sql" in PastaSistema, the error box is shown once and false is returned; the
    // current run of Visualizar then ends there.
    bool AbreConsulta(Query &query, const QString &sql, const QVariantList &parametros = {});

    // Saves the criteria of the direct children of `gbCriterio` to the settings file.
    void GravaCriterios();

    // Word-wrap row layout of a band for the row in `ctx` (call it from `AntesBanda`).
    void AjustaAlturaBanda(report::Banda &banda, const report::Contexto &ctx) const;

    QGroupBox *gbCriterio = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QAction *actImprimir = nullptr;
    QTimer *timerAutoStart = nullptr;
    bool PermiteVazio = false;

    report::Relatorio qr;
    Query qryDados;
    report::TabelaMemoria memDados;
    Query qryGeral;

    // The preview opens through this; tests replace it to look at the prepared document.
    using Visualizador = std::function<void(QWidget *dono, report::Documento &documento)>;
    static void setVisualizador(Visualizador visualizador);

    static inline const QString NomeSistema =
        QStringLiteral("Sistema Nacional de Gerenciamento de Produtos Controlados - QUIVAREL");
    static inline const QString MsgNenhumRegistro = QStringLiteral("Nenhum Registro Encontrado!!!");

protected:
    // House style: the header's names upper-cased. Descendants chain to it.
    virtual bool AntesBanda(report::Banda &banda, const report::Contexto &ctx);
    // House style: two blanks after the emission time, the module line.
    virtual void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx);

    // The house style's handlers (the zebra rows are the detail band's `zebra` flag).
    void bndCabecalhoBeforePrint(report::Banda &banda);
    void QRSysData1Print(QString &texto);
    void qrlModuloPrint(QString &texto);

    void FormShow() override;
    // Previews a prepared or unprepared document (the report alone or a composite of several).
    void Visualiza(report::Documento &documento);
    // A window without criteria (the box stays hidden when shown).
    void semCriterios();

private:
    void criaRelatorio();
    bool abre(Query &query);
    void restauraCriterios();
    static void ajustaLarguras(report::Relatorio &qr);
    void timerAutoStartTimer();

    report::FonteQuery m_fonteQryDados{qryDados};
    bool m_semCriterios = false;
    bool m_consultaFalhou = false;
};
