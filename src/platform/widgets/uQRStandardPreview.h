#pragma once

#include "platform/report/Relatorio.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QPrinter;
class QProgressBar;

// The page view: shows the current page of prepared pages at a zoom, over a vertical gradient.
// Only the page in sight is drawn, when it is painted.
class TQRPreview : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TQRPreview(QWidget *parent = nullptr);

    void setPaginas(const report::Paginas *paginas);
    int pagina() const { return m_pagina; }         // from 1; 0 with no pages
    int contagem() const { return m_paginas ? m_paginas->contagem() : 0; }
    void setPagina(int pagina);
    int zoom() const { return m_zoom; }              // percent
    void setZoom(int zoom);
    int zoomPagina() const;                          // the zoom that fits the whole page
    int zoomLargura() const;                         // the zoom that fits the page's width

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSizeF tamanhoPagina() const;
    void atualizaBarras();

    const report::Paginas *m_paginas = nullptr;
    int m_pagina = 0;
    int m_zoom = 100;
};

// The print preview of every report: builds the page map with progress, then lets the user look at
// the pages, print, save, reopen a saved report or export to PDF.
class TQRStandardPreview : public QDialog
{
    Q_OBJECT

public:
    enum class ModoZoom { Pagina, Cem, Largura, Livre };

    // Creation bound to a document and a printer (the preview owns a printer when none is given).
    TQRStandardPreview(QWidget *owner, report::Documento *documento, QPrinter *printer = nullptr);
    ~TQRStandardPreview() override;

    // Shows the preview of a document over `owner`, builds it and returns when it is closed.
    static void Visualiza(QWidget *owner, report::Documento &documento);

    // Shows the window (maximised) and refreshes the page status.
    void ShowPreview();
    // Lays the document out, with progress; the window closes when the user cancels.
    void Constroi();
    void UpdatePageStatus();

    // Engine notifications.
    void Progresso(int percentual);
    void PaginaDisponivel();

    // What panel 0 shows for a progress step: the new text, or nothing when it stays as it is.
    static std::optional<QString> textoProgresso(int percentual, int &ultimo);

    // Button handlers.
    void ZoomFitClick();
    void Zoom100Click();
    void ZoomToWidthClick();
    void ZoomInClick();
    void ZoomOutClick();
    void FirstPageClick();
    void PreviousPageClick();
    void NextPageClick();
    void LastPageClick();
    void ExitClick();
    void PrintSetupClick();
    void PrintClick();
    void SaveReportClick();
    void LoadReportClick();
    void btnPDFClick();

    QPrinter *printer() const { return m_printer; }
    TQRPreview *QRPreview = nullptr;
    bool concluido() const { return m_concluido; }
    ModoZoom modoZoom() const { return m_modo; }
    // The pages shown: the document's, or those of a saved report loaded.
    const report::Paginas *paginas() const;
    QString painel(int indice) const;

    static inline const QString MsgInterromper = QStringLiteral("Deseja INTERROMPER a criação do relatório ?");
    static inline const QString MsgImprimirAgora = QStringLiteral("Imprimir agora ?");
    static inline const QString MsgProcessando = QStringLiteral("Processando. Aguarde...");
    static inline const QString MsgConcluida = QStringLiteral("Prévia da impressão concluída.");

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *acao(const QString &nome, const QString &texto, void (TQRStandardPreview::*handler)());
    void aplicaZoom();
    void escolheZoom(ModoZoom modo, const char *botao);
    void mudaZoom(int pontos);
    bool teclaPagina(QKeyEvent *event);
    void imprime(const report::Paginas &paginas);

    report::Documento *m_documento;
    std::unique_ptr<report::RelatorioSalvo> m_carregado;
    std::unique_ptr<QPrinter> m_printerProprio;
    QPrinter *m_printer;
    QActionGroup *m_grupoZoom = nullptr;
    QProgressBar *m_progresso = nullptr;
    QProgressBar *m_animacao = nullptr;
    QLabel *m_paineis[3] = {nullptr, nullptr, nullptr};
    ModoZoom m_modo = ModoZoom::Largura;
    int m_ultimoProgresso = 0;
    bool m_construindo = false;
    bool m_cancelar = false;
    bool m_concluido = false;
    bool m_fechando = false;
};
