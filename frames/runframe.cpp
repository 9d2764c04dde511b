/*
 * A modal dialog that starts the frame computation as soon as it first appears and follows it to
 * the end. start copies the public inputs into m_job and hands the job to m_worker. The worker's
 * reports arrive through m_job.report, queued onto this thread, and OnFrameProgress moves the bar
 * and joins the worker on FRAME_DONE or FRAME_NO_MEMORY. m_job.running says whether a computation
 * is wanted and m_workerActive whether a worker is still live. A start or close asked for between
 * an interrupt and the worker's last report waits in m_pending until that report arrives.
 */
#include "frames/runframe.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QIntValidator>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/prompter.h"

namespace {
// Upper bound of the frame count, shared by the validator and readFrameCount.
constexpr int kMaxFrameCount = 50;
}

CRunFrame::CRunFrame(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("帧计算"));
    // Nothing is running until start, so Esc and the exit button work before then.
    m_job.running.store(0);
    // The worker reports from its own thread; the controls are touched
    // only here, on the user-interface thread, in the order it reported.
    m_job.report = [this](int percent, int code) {
        // With this as the context object, Qt drops a queued call if the dialog is gone before it
        // runs.
        QMetaObject::invokeMethod(this, [this, percent, code] { OnFrameProgress(percent, code); },
                                  Qt::QueuedConnection);
    };

    auto* group = new QGroupBox(QStringLiteral("参数设置"));
    auto* countLabel = new QLabel(QStringLiteral("帧数"));
    m_countEdit = new QLineEdit;
    // The validator still lets through intermediate text such as an empty field, so readFrameCount
    // checks the value again.
    m_countEdit->setValidator(new QIntValidator(0, kMaxFrameCount, m_countEdit));
    m_countEdit->setMaximumWidth(50);
    auto* groupRow = new QHBoxLayout(group);
    groupRow->addSpacing(30);
    groupRow->addWidget(countLabel);
    groupRow->addWidget(m_countEdit);
    groupRow->addStretch();

    m_status = new QLineEdit;
    m_status->setReadOnly(true);
    m_status->setFocusPolicy(Qt::NoFocus);
    m_status->setFrame(false);
    m_progress = new QProgressBar;
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_start = new QPushButton(QStringLiteral("开始"));
    m_start->setDefault(true);
    m_exit = new QPushButton(QStringLiteral("退出"));
    connect(m_start, &QPushButton::clicked, this, &CRunFrame::OnStartStop);
    connect(m_exit, &QPushButton::clicked, this, &CRunFrame::OnExit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(450);
}

CRunFrame::~CRunFrame()
{
    // The worker reads the inputs and writes the frames: it must end first.
    m_job.running.store(0);
    m_worker.wait();
}

void CRunFrame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent fires on every show; the computation starts only on the first.
    if (m_opened)
        return;
    m_opened = true;
    // The count comes from frameCount and can't be edited, so readFrameCount reads back that
    // value; one outside 0..50 is reported and nothing starts.
    m_countEdit->setText(QString::number(frameCount));
    m_countEdit->setEnabled(false);
    m_start->hide();
    m_exit->hide();
    OnStartStop();
}

void CRunFrame::keyPressEvent(QKeyEvent* event)
{
    // The default button is hidden, so the dialog takes Enter itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        OnStartStop();
        return;
    }
    // Other keys, and Enter with any modifier other than the keypad's, get QDialog's handling,
    // which routes Esc to reject.
    QDialog::keyPressEvent(event);
}

bool CRunFrame::readFrameCount()
{
    bool ok = false;
    const int value = m_countEdit->text().toInt(&ok);
    // frameCount is left unchanged when the text is rejected.
    if (!ok || value < 0 || value > kMaxFrameCount) {
        prompter().message(this, QStringLiteral("请输入一个介于 0 和 %1 之间的整数。").arg(kMaxFrameCount));
        m_countEdit->setFocus();
        return false;
    }
    frameCount = value;
    return true;
}

void CRunFrame::OnStartStop()
{
    // The count is checked first, so an unreadable count blocks interrupting as well as starting.
    if (!readFrameCount())
        return;
    if (isRunning()) {
        m_start->setText(QStringLiteral("开始"));
        m_status->setText(QStringLiteral("计算被中断！"));
        // Only the flag is cleared here. The worker is not joined, and m_workerActive stays true
        // until its last report.
        m_job.running.store(0);
        return;
    }
    if (m_workerActive) {
        // The interrupted worker is still drawing its frame; start anew
        // once it has ended, without holding up the window meanwhile.
        m_pending = Pending::Start;
        return;
    }
    start();
}

void CRunFrame::start()
{
    m_pending = Pending::Nothing;
    m_start->setText(QStringLiteral("中断"));
    m_progress->setValue(0);
    m_job.frameCount = frameCount;
    m_job.firstLayer = firstLayer;
    m_job.canvasWidth = canvasWidth;
    m_job.canvasHeight = canvasHeight;
    m_job.frames = frames;
    m_job.warp = warp;
    m_job.running.store(1);
    m_status->setText(QStringLiteral("正在按图层执行模拟帧计算..."));
    // On failure nothing was started, so m_workerActive stays false and the out-of-memory message
    // is shown.
    if (!m_worker.start(m_job)) {
        m_job.running.store(0);
        m_start->setText(QStringLiteral("开始"));
        m_status->setText(QStringLiteral("计算失败，不能申请到足够的内存空间！"));
        return;
    }
    m_workerActive = true;
}

void CRunFrame::OnExit()
{
    if (isRunning()) {
        prompter().message(this, QStringLiteral("正在繁忙计算中，请中断计算后再退出！"));
        return;
    }
    // Interrupted but not yet finished: the dialog closes once the last report arrives.
    if (m_workerActive) {
        m_pending = Pending::Close;
        return;
    }
    QDialog::reject();
}

void CRunFrame::reject()
{
    // Esc and the close box come here, so they meet the same refusal as the exit button.
    OnExit();
}

void CRunFrame::OnFrameProgress(int percent, int code)
{
    m_progress->setValue(percent);
    // Either code is the worker's last report, so the worker is joined before anything else.
    if (code == frames::FRAME_DONE || code == frames::FRAME_NO_MEMORY)
        stopped();
    // The computation was interrupted before this report, so no outcome is shown; a pending start
    // or close runs once the worker has ended.
    if (!isRunning()) {
        if (!m_workerActive)
            runPending();
        return;
    }
    if (code == frames::FRAME_DONE) {
        m_start->setText(QStringLiteral("开始"));
        m_status->setText(QStringLiteral("计算完成！"));
        m_job.running.store(0);
        // accept closes the dialog with a positive result.
        accept();
    } else if (code == frames::FRAME_NO_MEMORY) {
        m_start->setText(QStringLiteral("开始"));
        m_status->setText(QStringLiteral("计算失败，不能申请到足够的内存空间！"));
        m_job.running.store(0);
    }
}

void CRunFrame::stopped()
{
    // The last report is the worker's last act: the join is immediate.
    m_workerActive = false;
    m_worker.wait();
}

void CRunFrame::runPending()
{
    const Pending pending = m_pending;
    // The request is cleared before acting, so each one runs at most once.
    m_pending = Pending::Nothing;
    if (pending == Pending::Start)
        start();
    else if (pending == Pending::Close)
        QDialog::reject();
}
